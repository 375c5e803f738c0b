/*
 * Paints a rounded card with a faint fill and an optional border, and repaints only when the
 * border really changes.
 */
#include "live/views/CardFrame.h"

#include "widgets/Tally.h"

#include <QPainter>
#include <QPainterPath>

namespace tvx {

void CardFrame::setBorder(const QColor &color, double width)
{
    if (color == border_ && width == borderWidth_)
        return;
    border_ = color;
    borderWidth_ = width;
    update();
}

void CardFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path: a border 4 wide needs an inset of 2 to stay inside the widget.
    const double inset = std::max(borderWidth_, 1.0) / 2;
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 10, 10);
    p.fillPath(card, secondaryLabel(this, 0.08));
    if (border_.alpha() > 0 && borderWidth_ > 0) {
        p.setPen(QPen(border_, borderWidth_));
        p.drawPath(card);
    }
}

} // namespace tvx
