/*
 * Draws a level meter from a linear peak value. setLevel() stores the value and asks for a repaint
 * if it changed; paintEvent() puts down a cached groove, then covers the share given by fraction()
 * with a gradient.
 */
#include "audio/views/MeterBar.h"

#include "widgets/PictureCache.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tvx {

MeterBar::MeterBar(bool vertical, QWidget *parent) : QWidget(parent), vertical_(vertical)
{
    // The groove is translucent, so the widget must not claim to fill its whole area.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void MeterBar::setLevel(float level)
{
    if (level == level_)
        return;
    level_ = level;
    update();
}

double MeterBar::fraction(float level)
{
    // Written as a negated test so that NaN also ends here, along with zero and negative levels
    // that log10 can't take.
    if (!(level > 0.00001f))
        return 0;
    // A level of 0.1 is -20 dB, so (-20 + 60) / 60 lights two thirds; levels above 1.0 are held at
    // full.
    const double f = (20 * std::log10(double(level)) + 60) / 60;
    return std::isnan(f) ? 0 : std::clamp(f, 0.0, 1.0);
}

void MeterBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF all = rect();
    // The groove never changes; the level over it does, many times a second.
    paintCached(p, rect(), QStringLiteral("tvx.meter"), [&](QPainter &into) {
        into.setPen(Qt::NoPen);
        into.setBrush(QColor(0, 0, 0, 89));
        into.drawRoundedRect(all, 2, 2);
    });
    const double f = fraction(level_);
    if (f <= 0)
        return;
    QRectF lit = all;
    // A vertical meter grows upwards, so its top edge moves and its bottom stays.
    if (vertical_)
        lit.setTop(all.bottom() - all.height() * f);
    else
        lit.setWidth(all.width() * f);
    QLinearGradient g(vertical_ ? lit.bottomLeft() : lit.topLeft(), vertical_ ? lit.topLeft() : lit.topRight());
    g.setColorAt(0, QColor(52, 199, 89));
    g.setColorAt(1.0 / 3, QColor(52, 199, 89));
    g.setColorAt(2.0 / 3, QColor(255, 204, 0));
    g.setColorAt(1, QColor(255, 59, 48));
    p.setBrush(g);
    p.drawRoundedRect(lit, 2, 2);
}

} // namespace tvx
