/*
 * Paints the strip's rounded card through a picture cache, with the fill colour in the key so that
 * differently tinted strips don't share a picture.
 */
#include "audio/views/StripFrame.h"

#include "widgets/PictureCache.h"

#include <QPainter>

namespace tvx {

void StripFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCached(p, rect(), QStringLiteral("tvx.strip.%1").arg(fill_.rgba()), [this](QPainter &into) {
        into.setPen(Qt::NoPen);
        into.setBrush(fill_);
        into.drawRoundedRect(QRectF(rect()), 8, 8);
    });
}

} // namespace tvx
