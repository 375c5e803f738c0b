/*
 * Builds the two output views from one controller, each in a scrolling card, and chooses again at
 * every resize whether the cards stand side by side or stacked.
 */
#include "window/OutputsSettingsView.h"

#include "controller/OutputsController.h"
#include "devices/views/BlackmagicOutputView.h"
#include "devices/views/ScreenOutputView.h"
#include "widgets/OpCard.h"
#include "window/PageScroll.h"

#include <QScrollArea>

#include <QHBoxLayout>

namespace tvx {

OutputsSettingsView::OutputsSettingsView(OutputsController &controller, QWidget *parent) : QWidget(parent)
{
    sdi_ = new BlackmagicOutputView(controller);
    screen_ = new ScreenOutputView(controller);
    row_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(12);
    // The equal stretch of 1 shares the room evenly between the cards.
    row_->addWidget(new OpCard(QStringLiteral("Blackmagic · SDI Fill + Key"), pageScroll(sdi_, 12)), 1);
    row_->addWidget(new OpCard(QStringLiteral("Tela / HDMI · ATEM"), pageScroll(screen_, 12)), 1);
}

void OutputsSettingsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Each card's content, its padding and a scroll bar's room.
    const int both = sdi_->sizeHint().width() + screen_->sizeHint().width() + 2 * (24 + 16) + 12;
    // Size hints of 400 and 300 need 700 + 80 + 12 = 792: a page 792 wide keeps the row, one of
    // 791 stacks.
    const auto direction = width() >= both ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (row_->direction() != direction)
        row_->setDirection(direction);
}

} // namespace tvx
