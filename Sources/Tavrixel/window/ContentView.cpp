/*
 * Assembles the main window's content and keeps it in step with ViewSettings. A change there runs
 * refresh(), which reports the page to the control controller, switches the page area and the
 * inspector to it, and slides the inspector column if its visibility changed. A page asked for by
 * the control controller is written to ViewSettings first and takes the same path. Pages and
 * inspectors come from two factories given to KeepAlivePages, and pageCenter() and inspector()
 * rely on the types those factories return.
 */
#include "window/ContentView.h"

#include "church/views/ChurchOperationView.h"
#include "controller/AppController.h"
#include "controller/ControlController.h"
#include "football/views/FootballCenterView.h"
#include "media/views/MediaOperationView.h"
#include "remote/views/GuessNotice.h"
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

#include <QEvent>
#include <QHBoxLayout>
#include <QVariantAnimation>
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
    // The factory builds a page's frame around its operation view, and adds studio monitors just
    // for the pages that have them. It captures this, so it must not be called after the view is
    // gone.
    pages_ = new KeepAlivePages(
        [this](AppPage page) {
            auto *center = new PageCenter(page, settings_, operationView(page, controller_, settings_));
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
    // The inspector keeps its width inside a column that narrows to nothing,
    // so it slides out at its leading edge instead of squeezing.
    inspectorColumn_ = new QWidget;
    inspectorColumn_->setObjectName(QStringLiteral("inspectorColumn"));
    // The column has no layout; eventFilter() sets the geometry of the inspectors inside it
    // whenever it is resized.
    inspectorColumn_->installEventFilter(this);
    inspectors_ = new KeepAlivePages([this](AppPage page) { return new Inspector(controller_, settings_, page); },
                                     settings_.page(), controller_.scheduler(), inspectorColumn_);
    inspectors_->setObjectName(QStringLiteral("inspector"));
    inspectors_->setFixedWidth(inspectorWidth);
    columns->addWidget(inspectorColumn_);
    // The starting state is applied directly, without a slide. The refresh() at the end of the
    // constructor then finds the wanted state equal to inspectorShown_, and slideInspector()
    // returns at once.
    inspectorShown_ = settings_.showInspector();
    inspectorColumn_->setFixedWidth(inspectorShown_ ? inspectorWidth : 0);
    inspectorDivider_->setVisible(inspectorShown_);
    inspectors_->setVisible(inspectorShown_);
    slide_ = new QVariantAnimation(this);
    slide_->setDuration(180);
    slide_->setEasingCurve(QEasingCurve::InOutQuad);
    // Each step sets the column's fixed width, and the page area, which has the stretch, takes up
    // the difference.
    connect(slide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &width) { inspectorColumn_->setFixedWidth(width.toInt()); });
    connect(slide_, &QVariantAnimation::finished, this, [this] {
        // Out of sight it takes no clicks, no focus and no paint.
        inspectors_->setVisible(inspectorShown_);
        inspectorDivider_->setVisible(inspectorShown_);
    });

    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(new GuessNotice(controller_.control()));
    rows->addLayout(columns, 1);
    rows->addWidget(new Divider(Qt::Horizontal));
    bar_ = new PageBar(controller_, settings_);
    rows->addWidget(bar_);

    connect(&settings_, &ViewSettings::changed, this, &ContentView::refresh);
    connect(&controller_.controlController(), &ControlController::pageAsked, this, [this](const QString &raw) {
        // A name that matches no page is ignored and the current page stays.
        if (const std::optional<AppPage> page = pageFromRaw(raw))
            settings_.setPage(*page);
    });
    // Runs once by hand, since no change has been signalled yet: it reports the first page to the
    // control controller.
    refresh();
}

// Makes a new widget without a parent on each call, so the caller has to give it an owner; the
// page factory passes it to its PageCenter.
QWidget *ContentView::operationView(AppPage page, AppController &controller, ViewSettings &settings)
{
    switch (page) {
    case AppPage::gc: return new GCOperationView(controller.lowerThirdsController(), tint(page));
    case AppPage::audio: return new AudioPage(controller.audioController());
    case AppPage::settings: return new OutputsSettingsView(controller.outputsController());
    case AppPage::stream: return new StreamOperationView(controller.streamController(), settings);
    case AppPage::football: return new FootballCenterView(controller.footballController(), pageServices(controller));
    case AppPage::church: return new ChurchOperationView(controller.churchController(), tint(page));
    case AppPage::media: return new MediaOperationView(controller.mediaController(), tint(page));
    }
    return new QWidget;
}

PageCenter *ContentView::pageCenter(AppPage page)
{
    // The cast is unchecked: it holds because the factory of pages_ returns a PageCenter for each
    // page.
    return static_cast<PageCenter *>(pages_->make(page));
}

Inspector *ContentView::inspector(AppPage page)
{
    // Likewise, the factory of inspectors_ returns nothing but Inspector objects.
    return static_cast<Inspector *>(inspectors_->make(page));
}

void ContentView::refresh()
{
    controller_.controlController().setShownPage(settings_.pageRaw());
    const AppPage page = settings_.page();
    pages_->setCurrent(page);
    inspectors_->setCurrent(page);
    slideInspector(settings_.showInspector());
}

void ContentView::slideInspector(bool shown)
{
    // refresh() also comes here when just the page changed. Returning early keeps a slide already
    // under way from starting again.
    if (shown == inspectorShown_)
        return;
    inspectorShown_ = shown;
    // Opening shows the inspector before the first step, so it is there to slide in. Closing
    // leaves it visible until the finished handler hides it.
    if (shown) {
        inspectorDivider_->show();
        inspectors_->show();
    }
    // stop() doesn't emit finished, so a slide broken off halfway doesn't run the handler that
    // hides or shows the inspector.
    slide_->stop();
    // Starts from the width the column has now, not from an end position: closed again while
    // opening at 200, it runs from 200 to 0 without a jump.
    slide_->setStartValue(inspectorColumn_->width());
    slide_->setEndValue(shown ? inspectorWidth : 0);
    slide_->start();
}

bool ContentView::eventFilter(QObject *watched, QEvent *event)
{
    // The inspectors take the column's height but keep their full width of 390. In a column 100
    // wide, their first 100 show and the rest is clipped.
    if (watched == inspectorColumn_ && event->type() == QEvent::Resize)
        inspectors_->setGeometry(0, 0, inspectorWidth, inspectorColumn_->height());
    return QWidget::eventFilter(watched, event);
}

} // namespace tvx
