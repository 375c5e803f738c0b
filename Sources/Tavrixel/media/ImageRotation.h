#pragma once

#include <QRectF>
#include <QStringList>

#include <cstddef>

namespace tvx {

struct DrawContext;

// Images shown one after the other, each for a period, dissolving into the
// next over the last min(period / 3, 0.7) s of its own; the last dissolves
// into the first. A period that is no positive number shows the first image
// alone, so a hand-edited state never divides by zero.
struct RotationFrame {
    size_t current = 0;
    size_t next = 0;
    double mix = 0;  // share of `next`, 0 to 1; 0 for a single image

    static RotationFrame at(size_t count, double period, double start, double time);
};

// Draws the rotation of `paths` at the frame time, aspect fit and centred in
// `rect`, at `alpha` shared between the two images. An image that does not
// load is left out for the frame; the one after the shown image is asked for
// ahead of time, so a newly added picture is decoded before it is due.
void drawRotation(DrawContext &dc, const QStringList &paths, double period, double start, double alpha,
                  const QRectF &rect);

} // namespace tvx
