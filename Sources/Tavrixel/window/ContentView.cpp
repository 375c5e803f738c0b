#include "window/ContentView.h"

#include "devices/views/OutputSettingsPage.h"
#include "window/AudioPage.h"
#include "window/GCOperationView.h"
#include "window/Inspector.h"
#include "window/LeftRail.h"
#include "window/PageCenter.h"
#include "window/StudioMonitors.h"
#include "window/StreamPage.h"
#include "window/ViewSettings.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tvx {

ContentView::ContentView(AppController &controller, ViewSettings &settings, QWidget *parent)
    : QWidget(parent), controller_(controller), settings_(settings)
{
    auto *columns = new QHBoxLayout;
    columns->setSpacing(0);
    columns->addWidget(new LeftRail(controller_));
    pages_ = new QStackedWidget;
    columns->addWidget(pages_, 1);
    inspector_ = new QStackedWidget;
    inspector_->setObjectName(QStringLiteral("inspector"));
    inspector_->setFixedWidth(390);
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

QWidget *ContentView::operationView(AppPage page, AppController &controller)
{
    switch (page) {
    case AppPage::gc: return new GCOperationView(controller, tint(page));
    case AppPage::audio: return new AudioPage(controller);
    case AppPage::settings: return new OutputSettingsPage(controller);
    case AppPage::stream: return new StreamPage(controller);
    case AppPage::football:
    case AppPage::media:
    case AppPage::church: break;
    }
    return new QWidget;
}

PageCenter *ContentView::pageCenter(AppPage page)
{
    auto found = centers_.find(page);
    if (found != centers_.end())
        return found->second;
    auto *center = new PageCenter(page, settings_, operationView(page, controller_));
    if (PageCenter::hasMonitors(page))
        center->setMonitors(new StudioMonitors(controller_, page));
    pages_->addWidget(center);
    centers_[page] = center;
    return center;
}

Inspector *ContentView::inspector(AppPage page)
{
    auto found = inspectors_.find(page);
    if (found != inspectors_.end())
        return found->second;
    auto *made = new Inspector(controller_, settings_, page);
    inspector_->addWidget(made);
    inspectors_[page] = made;
    return made;
}

void ContentView::refresh()
{
    const AppPage page = settings_.page();
    pages_->setCurrentWidget(pageCenter(page));
    for (size_t i = 0; i < allPages.size(); ++i)
        if (allPages[i] == page)
            pageButtons_->button(int(i))->setChecked(true);
    inspector_->setCurrentWidget(inspector(page));
    inspector_->setVisible(settings_.showInspector());
}

} // namespace tvx
