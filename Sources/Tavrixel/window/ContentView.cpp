#include "window/ContentView.h"

#include "devices/views/OutputSettingsPage.h"
#include "window/AudioPage.h"
#include "window/LowerThirdPage.h"
#include "window/StreamPage.h"
#include "window/ViewSettings.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tvx {

ContentView::ContentView(AppController &controller, ViewSettings &settings, QWidget *parent)
    : QWidget(parent), controller_(controller), settings_(settings)
{
    auto *columns = new QHBoxLayout;
    pageTitle_ = new QLabel;
    pageTitle_->setAlignment(Qt::AlignCenter);
    QFont big = pageTitle_->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    pageTitle_->setFont(big);
    lowerThirdPage_ = new LowerThirdPage(controller_);
    pages_ = new QStackedWidget;
    pages_->addWidget(pageTitle_);
    pages_->addWidget(lowerThirdPage_);
    settingsPage_ = new OutputSettingsPage(controller_);
    pages_->addWidget(settingsPage_);
    audioPage_ = new AudioPage(controller_);
    pages_->addWidget(audioPage_);
    streamPage_ = new StreamPage(controller_);
    pages_->addWidget(streamPage_);
    columns->addWidget(pages_, 1);
    inspector_ = new QWidget;
    inspector_->setObjectName(QStringLiteral("inspector"));
    inspector_->setFixedWidth(360);
    columns->addWidget(inspector_);

    auto *bar = new QHBoxLayout;
    pageButtons_ = new QButtonGroup(this);
    for (size_t i = 0; i < allPages.size(); ++i) {
        const AppPage page = allPages[i];
        auto *button = new QToolButton;
        button->setText(title(page));
        button->setCheckable(true);
        button->setToolTip(QStringLiteral("Alt+%1").arg(i + 1));
        pageButtons_->addButton(button, int(i));
        bar->addWidget(button);
        // Ctrl with a digit belongs to the layer commands; pages take Alt.
        auto *shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + int(i))), this);
        connect(shortcut, &QShortcut::activated, this, [this, page] { settings_.setPage(page); });
    }
    bar->addStretch();
    connect(pageButtons_, &QButtonGroup::idClicked, this,
            [this](int id) { settings_.setPage(allPages[size_t(id)]); });

    auto *rows = new QVBoxLayout(this);
    rows->addLayout(columns, 1);
    rows->addLayout(bar);

    connect(&settings_, &ViewSettings::changed, this, &ContentView::refresh);
    refresh();
}

void ContentView::refresh()
{
    const AppPage page = settings_.page();
    pageTitle_->setText(title(page));
    QWidget *shown = pageTitle_;
    if (page == AppPage::gc)
        shown = lowerThirdPage_;
    else if (page == AppPage::settings)
        shown = settingsPage_;
    else if (page == AppPage::audio)
        shown = audioPage_;
    else if (page == AppPage::stream)
        shown = streamPage_;
    pages_->setCurrentWidget(shown);
    for (size_t i = 0; i < allPages.size(); ++i)
        if (allPages[i] == page)
            pageButtons_->button(int(i))->setChecked(true);
    inspector_->setVisible(settings_.showInspector());
}

} // namespace tvx
