#pragma once

#include "core/RGBA.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/TextLines.h"

#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

namespace tvx {

struct DrawContext;

// Shared pieces of the football graphics: text that stays readable on a
// coloured ground, slanted tags, text kept inside its box and soft shadows.

double luminance(const RGBA &color);
// Dark ink on a light ground (luminance above 0.6), white otherwise.
RGBA textColorOn(const RGBA &ground);
RGBA withAlpha(RGBA color, double alpha);
// `preferred` where it stands out from `ground` (a contrast ratio of 3 or
// more, as large text needs), else the readable ink of textColorOn.
RGBA readableOn(const RGBA &ground, const RGBA &preferred);

// A parallelogram whose top edge is shifted right by `slant`.
QPainterPath slantedPath(const QRectF &rect, double slant);

// A slanted tag filled with `ground` and its text centred on it, italic, in
// the readable ink; the text shrinks to the tag's width less `textInset`.
void drawSlantedTag(DrawContext &dc, const QRectF &rect, double slant, const RGBA &ground, const QString &text,
                    const QString &fontName, double size, double maxWidth);

// The characters of `text` as the reader sees them: an accented letter or
// an emoji is one.
QStringList characters(const QString &text);

// The goal word in capitals, at most 40 letters drawn one by one: a longer
// one ends in "…".
QString goalWord(const QString &text);

struct Shadow {
    double dx = 0;  // output pixels
    double dy = 0;
    double blur = 0;
    RGBA color{0, 0, 0, 0.45};
};

// Runs `paint` twice: once into a blurred, tinted mask under the picture
// (the shadow or glow), once on the painter. `bounds` holds what `paint`
// draws, in the painter's current coordinates.
void drawWithShadow(QPainter &painter, const QRectF &bounds, const Shadow &shadow,
                    const std::function<void(QPainter &)> &paint);

} // namespace tvx
