#include "graphics/renderer/FittedLine.h"

#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/TextLines.h"

#include <algorithm>

namespace tvx {

FittedLine fittedLine(Renderer &renderer, const QString &text, const QString &fontName, double size, double maxWidth,
                      double floorShare)
{
    // What passes the width even at the floor is never measured.
    const QString shown = shownWithin(text, floorShare * size, maxWidth);
    const double fitted =
        std::max(fittedTextSize(size, textWidth(renderer, shown, fontName, size), maxWidth), floorShare * size);
    return {elidedText(renderer, shown, fontName, fitted, maxWidth), fitted};
}

} // namespace tvx
