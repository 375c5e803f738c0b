#include "graphics/renderer/SafeArea.h"

#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/FittedLine.h"
#include "graphics/renderer/GraphicsState.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tvx {

namespace {

// The gap kept between the crawl's band and what stands beside it.
double crawlGap(double height) { return 10 * height / 1080.0; }

// Where the picture stays clear of the crawl's band and of the edge beyond
// it: from `top` to `bottom`.
std::pair<double, double> clearSpan(const GraphicsState &state, double width, double height, double time)
{
    const QRectF band = crawlBand(state, width, height, time);
    if (band.isEmpty())
        return {0, height};
    if (state.global.crawlAtTop)
        return {std::min(band.bottom() + crawlGap(height), height), height};
    return {0, std::max(band.top() - crawlGap(height), 0.0)};
}

} // namespace

QRectF crawlBand(const GraphicsState &state, double width, double height, double time)
{
    const GlobalStyle &g = state.global;
    const double q = state.crawl.value(time);
    if (state.crawlText.isEmpty() || !(q > Fade::shownThreshold))
        return {};
    const double k = height / 1080.0;
    // Its text never below the smallest size on air.
    const double size = std::max(k * (std::isfinite(g.crawlSize) ? g.crawlSize : 0.0), smallestTextSize(height));
    const double barH = 1.7 * std::min(size, 0.1 * height);
    // The band slides in from the nearer edge: its inner edge moves with the fade.
    const double shown = std::clamp(q, 0.0, 1.0) * barH;
    const double top = g.crawlAtTop ? 0.045 * height + shown - barH : 0.955 * height - shown;
    return QRectF(0, top, width, barH);
}

double crawlClearance(const GraphicsState &state, double height, double time)
{
    if (!state.global.crawlAtTop)
        return 0;
    return clearSpan(state, 0, height, time).first;
}

QRectF safeArea(const GraphicsState &state, double width, double height, double time)
{
    const double m = std::isfinite(state.global.margin) ? std::clamp(state.global.margin, 0.0, 0.45) : 0.0;
    const auto [clearTop, clearBottom] = clearSpan(state, width, height, time);
    const double top = std::max(height * m, clearTop);
    const double bottom = std::min(height * (1 - m), clearBottom);
    return QRectF(width * m, top, width * (1 - 2 * m), std::max(bottom - top, 0.0));
}

QRectF clearPicture(const GraphicsState &state, double width, double height, double time)
{
    const auto [top, bottom] = clearSpan(state, width, height, time);
    return QRectF(0, top, width, std::max(bottom - top, 0.0));
}

void keepOffCrawl(DrawContext &dc, bool card)
{
    QRectF keep = dc.crawlBand.isEmpty() ? QRectF() : dc.clearArea;
    if (card && dc.width > 0 && dc.safeArea.left() > 0) {
        // Half the margin, and never less than the picture's outer 24 pixels
        // (nor more than the margin): shadows and glows fade out before the edge.
        const double m = dc.safeArea.left() / dc.width;
        const auto inset = [m](double side) { return std::min(m * side, std::max(0.5 * m * side, outerEdge)); };
        const double x = inset(dc.width), y = inset(dc.height);
        const QRectF inside(x, y, dc.width - 2 * x, dc.height - 2 * y);
        keep = keep.isEmpty() ? inside : keep.intersected(inside);
    }
    if (keep.isEmpty())
        return;
    // In output pixels, whatever the layer has done to the painter.
    const QTransform placed = dc.painter.worldTransform();
    dc.painter.resetTransform();
    dc.painter.setClipRect(keep, Qt::IntersectClip);
    dc.painter.setWorldTransform(placed);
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
