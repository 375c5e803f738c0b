#include "graphics/renderer/SafeArea.h"

#include "graphics/renderer/GraphicsState.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tvx {

double crawlClearance(const GraphicsState &state, double height, double time)
{
    const GlobalStyle &g = state.global;
    const double q = state.crawl.value(time);
    if (!g.crawlAtTop || state.crawlText.isEmpty() || !(q > Fade::shownThreshold))
        return 0;
    const double k = height / 1080.0;
    const double barH = 1.7 * k * (std::isfinite(g.crawlSize) ? std::max(g.crawlSize, 0.0) : 0.0);
    // The band slides in from above: its bottom edge moves with the fade.
    return 0.045 * height + std::clamp(q, 0.0, 1.0) * barH + 10 * k;
}

QRectF safeArea(const GraphicsState &state, double width, double height, double time)
{
    const double m = std::isfinite(state.global.margin) ? std::clamp(state.global.margin, 0.0, 0.45) : 0.0;
    const double top = std::max(height * m, crawlClearance(state, height, time));
    const double bottom = height * (1 - m);
    return QRectF(width * m, top, width * (1 - 2 * m), std::max(bottom - top, 0.0));
}

QRectF clearPicture(const GraphicsState &state, double width, double height, double time)
{
    const double top = std::min(crawlClearance(state, height, time), height);
    return QRectF(0, top, width, height - top);
}

QRectF keptInside(const QRectF &rect, const QRectF &area)
{
    if (area.isEmpty())
        return rect;
    auto along = [](double start, double length, double from, double room) {
        if (length >= room)
            return from + (room - length) / 2;
        return std::clamp(start, from, from + room - length);
    };
    return QRectF(along(rect.left(), rect.width(), area.left(), area.width()),
                  along(rect.top(), rect.height(), area.top(), area.height()), rect.width(), rect.height());
}

void keepPlacedInside(QPainter &painter, const QRectF &extent, const QRectF &area)
{
    if (area.isEmpty())
        return;
    const QRectF on = painter.worldTransform().mapRect(extent);
    if (!(on.width() > 0) || !(on.height() > 0))
        return;
    const double s = std::min({1.0, area.width() / on.width(), area.height() / on.height()});
    const QSizeF size = on.size() * s;
    const QRectF fitted = keptInside(QRectF(on.center() - QPointF(size.width() / 2, size.height() / 2), size), area);
    if (s == 1 && fitted == on)
        return;
    QTransform move;
    move.translate(fitted.center().x(), fitted.center().y());
    move.scale(s, s);
    move.translate(-on.center().x(), -on.center().y());
    painter.setWorldTransform(painter.worldTransform() * move);
}

} // namespace tvx
