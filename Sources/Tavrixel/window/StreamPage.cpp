/*
 * Builds a page of two columns: a fixed 320-pixel rail with the switcher panel at the top and the
 * stream dock at the foot, and a tab widget that takes the remaining width. The constructor walks
 * allStreamTabs once, makes each tab's view, wraps it in its own scroll area and keeps the bare
 * view under the same index. The views exist from construction on, so switching tabs builds
 * nothing. Later changes of the stream state reach refresh(), which only shows or hides the
 * switcher.
 */
#include "window/StreamPage.h"

#include "controller/AppController.h"
#include "widgets/ViewStyle.h"
#include "live/views/DestinationsTab.h"
#include "live/views/QualityTab.h"
#include "live/views/StreamDock.h"
#include "live/views/StreamLiveTab.h"
#include "live/views/StreamSourcesTab.h"
#include "live/views/SwitcherPanel.h"
#include "live/views/VerticalTab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tvx {

namespace {

QWidget *comingSoon()
{
    auto *label = new QLabel(QStringLiteral("Em breve."));
    label->setAlignment(Qt::AlignCenter);
    view::setSecondary(label);
    return label;
}

QScrollArea *scrolled(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A narrow window scrolls a tab sideways too rather than cutting off its
    // right-hand side.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area takes ownership of the content, so the pointers kept in content_ must not be
    // deleted separately.
    scroll->setWidget(content);
    return scroll;
}

} // namespace

QString StreamPage::tabTitle(StreamTab tab)
{
    switch (tab) {
    case StreamTab::live: return QStringLiteral("Ao vivo");
    case StreamTab::sources: return QStringLiteral("Fontes");
    case StreamTab::vertical: return QStringLiteral("Vertical");
    case StreamTab::destinations: return QStringLiteral("Destinos");
    case StreamTab::quality: return QStringLiteral("Qualidade");
    }
    // Reached only by a value outside the enumerators; the title is then an empty string.
    return {};
}

// Each tab's own view, as it is built; the others say they are coming.
QWidget *StreamPage::makeTab(StreamTab tab)
{
    switch (tab) {
    case StreamTab::live: return new StreamLiveTab(c_);
    case StreamTab::sources: return new StreamSourcesTab(c_);
    case StreamTab::vertical: return new VerticalTab(c_);
    case StreamTab::destinations: return new DestinationsTab(c_);
    case StreamTab::quality: return new QualityTab(c_);
    }
    return comingSoon();
}

StreamPage::StreamPage(AppController &controller, QWidget *parent) : QWidget(parent), c_(controller)
{
    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(12);

    left_ = new QWidget;
    left_->setObjectName(QStringLiteral("streamLeftColumn"));
    left_->setFixedWidth(320);
    auto *rail = new QVBoxLayout(left_);
    rail->setContentsMargins(0, 0, 0, 0);
    rail->setSpacing(10);
    switcher_ = new SwitcherPanel(c_);
    rail->addWidget(switcher_);
    rail->addStretch(1);
    dock_ = new StreamDock(c_);
    rail->addWidget(dock_);
    columns->addWidget(left_);

    tabs_ = new QTabWidget;
    tabs_->setDocumentMode(true);
    // content_ and the tab bar are filled in the order of allStreamTabs, so index i means the same
    // tab in all three; tab() relies on this.
    for (size_t i = 0; i < allStreamTabs.size(); ++i) {
        content_[i] = makeTab(allStreamTabs[i]);
        tabs_->addTab(scrolled(content_[i]), tabTitle(allStreamTabs[i]));
    }
    columns->addWidget(tabs_, 1);

    connect(&c_.stream(), &StreamState::changed, this, &StreamPage::refresh);
    // The signal reports later changes only, so the switcher's first visibility has to be set
    // here.
    refresh();
}

QWidget *StreamPage::tab(StreamTab tab) const
{
    for (size_t i = 0; i < allStreamTabs.size(); ++i)
        if (allStreamTabs[i] == tab)
            return content_[i];
    return nullptr;
}

void StreamPage::refresh()
{
    if (switcher_)
        switcher_->setVisible(!c_.stream().settings().sources.empty());
}

} // namespace tvx
