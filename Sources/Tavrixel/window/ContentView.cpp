#include "window/ContentView.h"

#include "church-screens/ChurchOperationView.h"
#include "controller/AppController.h"
#include "football-screens/FootballCenterView.h"
#include "media/views/MediaOperationView.h"
#include "window/AudioPage.h"
#include "window/Divider.h"
#include "window/GCOperationView.h"
#include "window/Inspector.h"
#include "window/KeepAlivePages.h"
#include "window/LeftRail.h"
#include "window/OutputsSettingsView.h"
#include "window/PageBar.h"
#include "window/PageCenter.h"
#include "window/StreamOperationView.h"
#include "window/StudioMonitors.h"
#include "window/ViewSettings.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tvx {

ContentView::ContentView(AppController &controller, ViewSettings &settings, QWidget *parent)
    : QWidget(parent), controller_(controller), settings_(settings)
{
    auto *columns = new QHBoxLayout;
    columns->setSpacing(0);
    columns->setContentsMargins(0, 0, 0, 0);
    rail_ = new LeftRail(controller_, settings_);
    columns->addWidget(rail_);
    columns->addWidget(new Divider(Qt::Vertical));
    pages_ = new KeepAlivePages(
        [this](AppPage page) {
            auto *center = new PageCenter(page, settings_, operationView(page, controller_));
            if (PageCenter::hasMonitors(page))
                center->setMonitors(new StudioMonitors(controller_, page));
            return center;
        },
        settings_.page(), controller_.scheduler());
    pages_->setObjectName(QStringLiteral("pages"));
    pages_->setMinimumWidth(560);
    columns->addWidget(pages_, 1);
    inspectorDivider_ = new Divider(Qt::Vertical);
    columns->addWidget(inspectorDivider_);
    inspectors_ = new KeepAlivePages([this](AppPage page) { return new Inspector(controller_, settings_, page); },
                                     settings_.page(), controller_.scheduler());
    inspectors_->setObjectName(QStringLiteral("inspector"));
    inspectors_->setFixedWidth(390);
    columns->addWidget(inspectors_);

    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addLayout(columns, 1);
    rows->addWidget(new Divider(Qt::Horizontal));
    bar_ = new PageBar(controller_, settings_);
    rows->addWidget(bar_);

    connect(&settings_, &ViewSettings::changed, this, &ContentView::refresh);
    // A remote "page" action writes the stored page without the window's settings.
    connect(&controller_, &AppController::changed, this, [this] {
        if (settings_.pageRaw() != shownRaw_)
            emit settings_.changed();
    });
    refresh();
}

QWidget *ContentView::operationView(AppPage page, AppController &controller)
{
    switch (page) {
    case AppPage::gc: return new GCOperationView(controller, tint(page));
    case AppPage::audio: return new AudioPage(controller);
    case AppPage::settings: return new OutputsSettingsView(controller);
    case AppPage::stream: return new StreamOperationView(controller);
    case AppPage::football: return new FootballCenterView(controller);
    case AppPage::church: return new ChurchOperationView(controller, tint(page));
    case AppPage::media: return new MediaOperationView(controller, tint(page));
    }
    return new QWidget;
}

PageCenter *ContentView::pageCenter(AppPage page)
{
    return static_cast<PageCenter *>(pages_->make(page));
}

Inspector *ContentView::inspector(AppPage page)
{
    return static_cast<Inspector *>(inspectors_->make(page));
}

void ContentView::refresh()
{
    shownRaw_ = settings_.pageRaw();
    const AppPage page = settings_.page();
    pages_->setCurrent(page);
    inspectors_->setCurrent(page);
    const bool shown = settings_.showInspector();
    inspectorDivider_->setVisible(shown);
    inspectors_->setVisible(shown);
}

} // namespace tvx
