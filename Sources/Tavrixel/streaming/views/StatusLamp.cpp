/*
 * Paints a round status lamp from a health state and a blink phase. The widget runs no timer of
 * its own: the host passes both values to setState(), a change schedules a repaint, and the paint
 * code asks color(), lit() and glows() how the lamp should look.
 */
#include "streaming/views/StatusLamp.h"

#include "widgets/Tally.h"

#include <QPainter>
#include <QRadialGradient>

namespace tvx {

StatusLamp::StatusLamp(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
}

QSize StatusLamp::sizeHint() const
{
    // 22 + 2 * 7 = 36 pixels a side, which leaves room for the glow around the disc.
    const int side = diameter + 2 * glowRadius;
    return {side, side};
}

void StatusLamp::setState(StreamHealth state, bool blinkOn)
{
    // A host may call this on every tick; equal values cost no repaint.
    if (state == state_ && blinkOn == blinkOn_)
        return;
    state_ = state;
    blinkOn_ = blinkOn;
    update();
}

QColor StatusLamp::color() const
{
    switch (state_) {
    case StreamHealth::off: return Tally::off();
    case StreamHealth::ready: return Tally::ready();
    case StreamHealth::live: return Tally::onAir();
    case StreamHealth::warning: return Tally::warning();
    case StreamHealth::failure: return Tally::onAir();
    }
    return Tally::off();
}

bool StatusLamp::lit() const
{
    const bool blinks = state_ == StreamHealth::warning || state_ == StreamHealth::failure;
    return !blinks || blinkOn_;
}

bool StatusLamp::glows() const { return lit() && state_ != StreamHealth::off; }

void StatusLamp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double r = diameter / 2.0;
    const QColor c = color();
    if (glows()) {
        QRadialGradient glow(centre, r + glowRadius);
        // The disc has radius 11 and the glow 18, so the fade starts at 11/18, about 0.61, right
        // at the disc's edge.
        glow.setColorAt(r / (r + glowRadius), withOpacity(c, 0.9));
        glow.setColorAt(1, withOpacity(c, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, r + glowRadius, r + glowRadius);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(c, lit() ? 1.0 : 0.18));
    p.drawEllipse(centre, r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 77), 1));
    // Half a pixel inward, so the one-pixel outline stays within the disc.
    p.drawEllipse(centre, r - 0.5, r - 0.5);
}

} // namespace tvx
