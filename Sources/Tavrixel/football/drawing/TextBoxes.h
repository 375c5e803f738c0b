#pragma once

#include "graphics/renderer/TextBoxes.h"

namespace tvx {

// drawText for the football layers, whose lines are all noted in the live
// log (graphics/renderer/TextBoxes.h).
inline double drawLine(DrawContext &dc, const QString &text, const QString &fontName, double size, const RGBA &color,
                       double x, double centerY, TextAlign align = TextAlign::left, double maxWidth = 0,
                       bool italic = false)
{
    return drawText(dc, text, fontName, size, color, x, centerY, align, maxWidth, italic);
}

} // namespace tvx
