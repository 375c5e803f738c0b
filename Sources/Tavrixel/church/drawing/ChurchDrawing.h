#pragma once

#include "core/RGBA.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

namespace tvx {

class Renderer;

// The pieces every church card shares: capitals, easing, the tag's text
// colour, the light sweep, baked shadows and the fit of long texts.
namespace church {

// Upper case by Brazilian Portuguese rules.
QString upper(const QString &text);

double clamp01(double value);
// 1 - (1 - p)^3 on p clamped to 0...1.
double easeOut(double p);

// Near-black on a light accent, white on a dark one.
RGBA tagTextColor(const RGBA &accent);

// The card's unit: k by the placement's scale, never below 0.3 of it.
double placementUnit(double k, double scale);

// A bright diagonal band crossing `rect` from left to right as `progress`
// goes from 0 to 1, clipped to its rounded outline; nothing outside 0 < progress < 1.
void lightSweep(QPainter &painter, const QRectF &rect, double radius, double progress, double alpha);

// A soft accent light over the whole frame, from `centre` out to `radius`,
// at a fixed `opacity` that replaces the painter's.
void accentGlow(QPainter &painter, const QSizeF &frame, const QPointF &centre, double radius, const RGBA &accent,
                double opacity);

// Paints `draw` on the painter's device over a soft black shadow of what it
// paints, `dy` lower, `blur` wide, at `alpha`. For cached layer images only:
// it costs a blur of the whole device.
// Copies a still picture pixel for pixel with its top left at `topLeft`
// (rounded to whole device pixels). False when the painter scales or slants;
// the caller then draws it its own way.
bool drawStill(QPainter &painter, const QPointF &topLeft, const QImage &image);

void paintWithShadow(QPainter &painter, double dy, double blur, double alpha,
                     const std::function<void(QPainter &)> &draw);

// The first `maxLines` of `lines` (at least one); when some are left out the
// last kept line loses words until it fits `maxWidth` with an ellipsis.
QStringList keepLines(Renderer &renderer, const QStringList &lines, int maxLines, const QString &font,
                      double size, double maxWidth);

} // namespace church
} // namespace tvx
