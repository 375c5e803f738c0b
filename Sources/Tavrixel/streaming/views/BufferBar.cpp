/*
 * Paints a send buffer's fill as a coloured capsule over a faint track; setValue() stores the raw
 * value, and the two static functions turn it into width and colour at paint time.
 */
#include "streaming/views/BufferBar.h"

#include "widgets/Tally.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tvx {

BufferBar::BufferBar(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(8, 3);
    // Gives the tooltip its first text.
    setValue(0);
}

double BufferBar::fillFraction(double value)
{
    if (std::isnan(value) || value >= 1)
        return 1;
    // At the hinted width of 46 pixels the floor leaves a sliver of about 2 pixels.
    return std::max(value, 0.04);
}

QColor BufferBar::fillColor(double value)
{
    // The limits are exclusive: exactly 0.5 is still amber and exactly 0.25 still green.
    if (value > 0.5)
        return Tally::onAir();
    if (value > 0.25)
        return Tally::warning();
    return Tally::ready();
}

void BufferBar::setValue(double value)
{
    value_ = value;
    setToolTip(QStringLiteral("Buffer de envio: %1%").arg(std::isnan(value) ? 0.0 : value * 100, 0, 'f', 0));
    update();
}

void BufferBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = rect();
    const double r = track.height() / 2;
    QPainterPath back;
    back.addRoundedRect(track, r, r);
    p.fillPath(back, secondaryLabel(this, 0.2));
    QPainterPath fill;
    fill.addRoundedRect(QRectF(track.left(), track.top(), track.width() * fillFraction(value_), track.height()), r, r);
    p.fillPath(fill, fillColor(value_));
}

} // namespace tvx
