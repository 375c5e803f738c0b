#include "audio/views/StripFrame.h"

#include <QPainter>

namespace tvx {

void StripFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

} // namespace tvx
