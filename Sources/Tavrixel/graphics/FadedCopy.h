#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>

#include <cstdint>

class QPainter;

namespace tvx {

// Draws `image`, or its `part`, unscaled with its top left at `at`, at the
// painter's opacity, as QPainter::drawImage does. A faded copy onto a 32-bit
// premultiplied picture through a plain translation takes our own kernel:
// Qt 6.4 draws one at about four times the cost of an opaque copy, and the
// layers fading in and out draw large ones. Under a plain scale without
// smoothing or antialiasing (a box popping in) it is sampled as Qt samples
// it, by our own kernel too.
void drawUnscaled(QPainter &painter, const QPointF &at, const QImage &image, const QRect &part = QRect());

// Draws the `part` of two opaque (RGB32) pictures of one size, `first` at
// `firstOpacity` and then `second` at `secondOpacity` (both times the
// painter's), as two drawUnscaled calls would, in one pass: a dissolve
// between two pictures reads and writes its place once. False, drawing
// nothing, where drawUnscaled would not take its own kernel.
bool drawCrossFade(QPainter &painter, const QPointF &at, const QImage &first, double firstOpacity,
                   const QImage &second, double secondOpacity, const QRect &part);

// Draws `image` into `target` as QPainter::drawImage does. Scaled without
// smoothing or antialiasing (a logo popping in), it is sampled nearest by
// our own kernel; a picture in another format is scaled by Qt at full
// strength into a picture of its own and laid down by the faded copy.
void drawScaled(QPainter &painter, const QRectF &target, const QImage &image);

// An opaque premultiplied picture read as one without alpha, its bytes
// shared: Qt copies such a picture row by row instead of blending it, and
// the faded copy mixes it without looking at its alpha. Null for a null one.
QImage withoutAlpha(const QImage &opaque);

// Whether fillInPlace may paint through this painter: a 32-bit premultiplied
// picture, no clip, plain source-over, moved only by a translation.
bool paintsInPlace(QPainter &painter);

// Fills `area` (painter coordinates under a whole-pixel translation) with
// one premultiplied pixel at the painter's opacity, exactly as a picture of
// that pixel drawn with drawUnscaled would; nothing unless paintsInPlace.
// An opaque pixel at full strength is written without reading what lies
// below, which a copy of a picture of it cannot do.
void fillInPlace(QPainter &painter, const QRect &area, std::uint32_t pixel);

// `width` × `height` premultiplied source pixels at `opacity` (0…255) drawn
// over the destination's; `opaque` for a source whose alpha byte means
// nothing (RGB32).
void fadedOver(std::uint32_t *destination, qsizetype destinationStride, const std::uint32_t *source,
               qsizetype sourceStride, int width, int height, std::uint32_t opacity, bool opaque = false);

} // namespace tvx
