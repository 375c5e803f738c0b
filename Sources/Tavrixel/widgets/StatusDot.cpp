/*
 * Paints one ellipse across a fixed square; setColor keeps `color_` and the dynamic property in
 * step, then schedules a repaint unless the colour is unchanged.
 */
#include "widgets/StatusDot.h"

#include <QPainter>

namespace tvx {

StatusDot::StatusDot(int side, QWidget *parent) : QWidget(parent) { setFixedSize(side, side); }

void StatusDot::setColor(const QColor &color)
{
    if (color == color_)
        return;
    color_ = color;
    setProperty("color", color);
    update();
}

void StatusDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(QRectF(rect()));
}

} // namespace tvx
