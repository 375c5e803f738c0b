/*
 * Paints a rounded card through a picture cache, so the path is not filled and stroked again for
 * an unchanged look.
 */
#include "streaming/views/CardFrame.h"

#include "widgets/PictureCache.h"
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
    const QColor back = secondaryLabel(this, 0.08);
    // The key names both colours and the border width; a new input to the drawing has to join it,
    // or an old picture could be shown.
    const QString key =
        QStringLiteral("tvx.cardframe.%1.%2.%3").arg(back.rgba()).arg(border_.rgba()).arg(borderWidth_);
    paintCached(p, rect(), key, [&](QPainter &into) {
        // A stroke is centred on its path: a border of 2 needs an inset of 1 to stay whole inside
        // the widget.
        const double inset = std::max(borderWidth_, 1.0) / 2;
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 10, 10);
        into.fillPath(card, back);
        if (border_.alpha() > 0 && borderWidth_ > 0) {
            into.setPen(QPen(border_, borderWidth_));
            into.drawPath(card);
        }
    });
}

} // namespace tvx
