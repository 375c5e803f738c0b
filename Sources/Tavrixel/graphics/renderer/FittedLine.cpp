/*
 * Fits one line in two steps: a single measurement at full size gives the shrunken size, and what
 * still passes the width at that size is cut with an ellipsis.
 */
#include "graphics/renderer/FittedLine.h"

#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/TextLines.h"

#include <algorithm>
#include <cmath>

namespace tvx {

double smallestTextSize(double pictureHeight)
{
    return std::isfinite(pictureHeight) && pictureHeight > 0 ? 0.014 * pictureHeight : 0;
}

FittedLine fittedLine(Renderer &renderer, const QString &text, const QString &fontName, double size, double maxWidth,
                      double floorShare, double smallest)
{
    size = std::max(size, smallest);
    // The raise above keeps the clamp's bounds in order: 50 with share 0.6 and smallest 15 gives
    // 30.
    const double floor = std::clamp(floorShare * size, smallest, size);
    if (!(maxWidth > 0))
        return {text, size};
    const QString shown = shownWithin(text, floor, maxWidth);
    const double fitted = std::max(fittedTextSize(size, textWidth(renderer, shown, fontName, size), maxWidth), floor);
    return {elidedText(renderer, shown, fontName, fitted, maxWidth), fitted};
}

} // namespace tvx
