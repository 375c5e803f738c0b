/*
 * Shows one of two football pages under a pair of tab buttons. The chosen tab lives in QSettings
 * and not in a member: a click runs setTab, which stores it, and showTab reads it back and builds
 * that page. Only the page on show exists; the other is built anew when chosen.
 */
#include "football/views/FootballCenterView.h"

#include "football/views/FootballLiveView.h"
#include "football/views/FootballTeamsView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

namespace tvx {

FootballCenterView::FootballCenterView(FootballController &c, PageServices services, QWidget *parent)
    : QWidget(parent), c_(c), services_(std::move(services))
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    auto *picker = new QWidget(this);
    picker->setFixedWidth(320);
    auto *row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    tabs_ = new QButtonGroup(this);
    int i = 0;
    for (const QString &title : {QStringLiteral("Ao vivo"), QStringLiteral("Times e elenco")}) {
        auto *b = new QPushButton(title, picker);
        b->setCheckable(true);
        // The ids 0 and 1 are the tab numbers that get stored, so the order of the titles matters.
        tabs_->addButton(b, i++);
        row->addWidget(b);
    }
    // idClicked comes from a user's click alone, so setChecked in showTab doesn't lead back into
    // setTab.
    connect(tabs_, &QButtonGroup::idClicked, this, &FootballCenterView::setTab);
    stack->addWidget(picker);
    holder_ = new QWidget(this);
    auto *hold = new QVBoxLayout(holder_);
    hold->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(holder_, 1);
    // Comes last, as it needs the buttons and the holder's layout.
    showTab();
}

int FootballCenterView::tab() const { return QSettings().value(tabKey, 0).toInt(); }

void FootballCenterView::setTab(int tab)
{
    // A click on the tab already shown keeps its page, with whatever state it holds.
    if (tab == this->tab() && shown_)
        return;
    // Stored first, because showTab takes the tab from the settings.
    QSettings().setValue(tabKey, tab);
    showTab();
}

void FootballCenterView::showTab()
{
    const int tab = this->tab();
    // Any stored value but 0 counts as the second tab, as in the choice of page below.
    if (QAbstractButton *b = tabs_->button(tab == 0 ? 0 : 1))
        b->setChecked(true);
    // Deleting the page takes its children along, so both page pointers are cleared before one is
    // set again.
    delete shown_;
    live_ = nullptr;
    teams_ = nullptr;
    if (tab == 0) {
        auto *scroll = new QScrollArea(holder_);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // Always there, so the page's width doesn't change when its content outgrows the view.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // The desk keeps to its column; should a desktop's larger text still
        // widen it, a scroll bar reaches what is past the edge.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Needs no parent, since setWidget hands it to the scroll area.
        auto *padded = new QWidget;
        auto *pad = new QVBoxLayout(padded);
        pad->setContentsMargins(0, 0, 6, 0);
        live_ = new FootballLiveView(c_, services_, padded);
        pad->addWidget(live_);
        scroll->setWidget(padded);
        shown_ = scroll;
    } else {
        teams_ = new FootballTeamsView(c_, holder_);
        shown_ = teams_;
    }
    holder_->layout()->addWidget(shown_);
}

} // namespace tvx
