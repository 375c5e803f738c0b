#pragma once

#include <QRectF>
#include <QStringList>

namespace tvx {

struct DrawContext;

// Draws the rotation of `paths` (media/RotationFrame.h) at the frame time, aspect fit and centred in
// `rect`, at `alpha` shared between the two images. An image that does not
// load is left out for the frame; the one after the shown image is asked for
// ahead of time, so a newly added picture is decoded before it is due.
void drawRotation(DrawContext &dc, const QStringList &paths, double period, double start, double alpha,
                  const QRectF &rect);

} // namespace tvx
