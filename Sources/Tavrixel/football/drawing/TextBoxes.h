#pragma once

#include "graphics/renderer/FittedLine.h"
#include "graphics/renderer/TextBoxes.h"

namespace tvx {

// The smallest size on air (smallestTextSize) in the painter's units,
// however the layer has placed and scaled the painter.
double pictureFloor(const DrawContext &dc);

// A football line as the one rule (fittedLine) draws it: at least the
// picture's floor; given a width, shrunk to fit it, to no less than
// `smallest` (0.6 of `size` when 0) nor the floor, and past that cut
// with "…".
FittedLine footballLine(DrawContext &dc, const QString &text, const QString &fontName, double size, double maxWidth,
                        double smallest = 0);

// drawText for the football layers, fitted as footballLine says; their lines
// are all noted in the live log (graphics/renderer/TextBoxes.h).
double drawLine(DrawContext &dc, const QString &text, const QString &fontName, double size, const RGBA &color,
                double x, double centerY, TextAlign align = TextAlign::left, double maxWidth = 0, bool italic = false,
                double smallest = 0);

} // namespace tvx
