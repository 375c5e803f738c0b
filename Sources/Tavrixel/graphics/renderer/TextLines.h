#pragma once

#include "core/RGBA.h"

#include <QString>

class QPainter;

namespace tvx {

class Renderer;
struct DrawContext;

// The anchor of a line on its x coordinate.
enum class TextAlign { left = 0, center = 1, right = 2 };

// Typographic width of one line in pixels, measured with the white line so
// every caller shares the same cached measurement. Empty text, or a size
// not above 0, measures 0.
double textWidth(Renderer &renderer, const QString &text, const QString &fontName, double size);

// Draws one line anchored at x (by `align`) and centred on `centerY`. When
// `maxWidth` > 0 and the line is wider, the font shrinks once (never below
// 6 px; the text is never cut). Italic is a synthetic slant of 0.2. Returns
// the width as drawn; 0 for empty text or a size not above 0.
double drawText(Renderer &renderer, QPainter &painter, const QString &text, const QString &fontName,
                double size, const RGBA &color, double x, double centerY, TextAlign align = TextAlign::left,
                double maxWidth = 0, bool italic = false);
// A layer's line, fitted by the one rule (FittedLine.h): never below
// smallestTextSize(dc); with `maxWidth` > 0 shrunk to `floorShare` of
// `size` at the most (to the smallest size when 0), then cut with "…".
// Noted in a live TextBoxLog as drawn.
double drawText(DrawContext &dc, const QString &text, const QString &fontName, double size, const RGBA &color,
                double x, double centerY, TextAlign align = TextAlign::left, double maxWidth = 0,
                bool italic = false, double floorShare = 0);
// The smallest size a line drawn on this context may have, in the painter's
// units: smallestTextSize of the picture. A layer that scales its painter
// down names sizes that keep to it after the scale.
double smallestTextSize(const DrawContext &dc);

// The size a line of natural width `width` is drawn at to fit `maxWidth`.
double fittedTextSize(double size, double width, double maxWidth);

// A player's label: "9  CAMISA"; no number prefix for 0 or below. Upper case
// by the full Unicode mapping, whatever the locale.
QString numbered(int number, const QString &name);

} // namespace tvx
