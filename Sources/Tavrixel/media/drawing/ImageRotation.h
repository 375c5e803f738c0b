#pragma once

#include <QRectF>
#include <QStringList>

namespace tvx {

struct DrawContext;

// Draws the rotation of `paths` (media/RotationFrame.h) at the frame time, aspect fit and centred in
// `rect`, at `alpha` shared between the two images. An image that does not
// load is left out for the frame; the one after the shown image is asked for
// ahead of time, so a newly added picture is decoded before it is due.
// `moving`: for the few frames of a pop, the images fitted once to `rect`
// are scaled as the painter does (fast, when it is set so) instead of each
// being resampled from its file's picture.
void drawRotation(DrawContext &dc, const QStringList &paths, double period, double start, double alpha,
                  const QRectF &rect, bool moving = false);

} // namespace tvx
