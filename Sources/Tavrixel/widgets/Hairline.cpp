#include "widgets/Hairline.h"

#include <QPainter>

namespace tvx {

Hairline::Hairline(const QColor &color, QWidget *parent) : QFrame(parent), color_(color)
{
    setFrameShape(QFrame::HLine);
    setFrameShadow(QFrame::Plain);
}

void Hairline::paintEvent(QPaintEvent *)
{
    // The row a one-point line frame draws on.
    QPainter(this).fillRect(QRect(0, height() / 2, width(), 1), color_);
}

} // namespace tvx
