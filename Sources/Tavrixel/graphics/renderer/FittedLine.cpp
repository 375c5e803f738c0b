#include "graphics/renderer/FittedLine.h"

#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/TextLines.h"

#include <algorithm>

namespace tvx {

FittedLine fittedLine(Renderer &renderer, const QString &text, const QString &fontName, double size, double maxWidth,
                      double floorShare)
{
    const double fitted =
        std::max(fittedTextSize(size, textWidth(renderer, text, fontName, size), maxWidth), floorShare * size);
    return {elidedText(renderer, text, fontName, fitted, maxWidth), fitted};
}

} // namespace tvx
