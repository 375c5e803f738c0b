#include "football/drawing/TextBoxes.h"

#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/TextLines.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tvx {

namespace {

// A pop-in scales a line from nothing: it is not raised past this.
constexpr double leastScale = 0.25;

// The share of `size` (raised to the floor) that the line may shrink to.
double floorShareOf(double size, double smallest, double least)
{
    return std::min(std::max(smallest > 0 ? smallest : 0.6 * size, least) / size, 1.0);
}

} // namespace

double pictureFloor(const DrawContext &dc)
{
    const QTransform &t = dc.painter.worldTransform();
    return smallestTextSize(dc) / std::max(std::hypot(t.m21(), t.m22()), leastScale);
}

FittedLine footballLine(DrawContext &dc, const QString &text, const QString &fontName, double size, double maxWidth,
                        double smallest)
{
    const double least = pictureFloor(dc);
    size = std::max(size, least);
    return fittedLine(dc.renderer, text, fontName, size, maxWidth, floorShareOf(size, smallest, least), least);
}

double drawLine(DrawContext &dc, const QString &text, const QString &fontName, double size, const RGBA &color,
                double x, double centerY, TextAlign align, double maxWidth, bool italic, double smallest)
{
    if (text.isEmpty() || !(size > 0))
        return 0;
    const double least = pictureFloor(dc);
    size = std::max(size, least);
    return drawText(dc, text, fontName, size, color, x, centerY, align, maxWidth, italic,
                    floorShareOf(size, smallest, least));
}

} // namespace tvx
