/*
 * Stacks two thin level bars and passes the left and right levels of each reading on to them.
 */
#include "streaming/views/StereoMeter.h"

#include "audio/views/MeterBar.h"

#include <QVBoxLayout>

namespace tvx {

StereoMeter::StereoMeter(QWidget *parent) : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(1);
    left_ = new MeterBar(false);
    right_ = new MeterBar(false);
    // The order of this list puts left on top; adding a bar to the layout makes this widget its
    // parent and owner.
    for (MeterBar *bar : {left_, right_}) {
        bar->setFixedHeight(4);
        bar->setMinimumWidth(20);
        col->addWidget(bar);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StereoMeter::setLevel(MeterLevel level)
{
    left_->setLevel(level.l);
    right_->setLevel(level.r);
}

} // namespace tvx
