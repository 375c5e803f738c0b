#pragma once

#include "core/ShowEnums.h"

#include <QImage>
#include <QRectF>

class QPainter;

namespace tvx {

struct DrawContext;
struct GraphicsState;

// Layer 4: the station logo in its corner, at the logo fade times its opacity.
void drawLogo(DrawContext &dc, const GraphicsState &state);

// Where a box of w x h stands in a corner, `margin` of the width from the
// side edge and of the height from the top or bottom edge.
QRectF cornerBox(Corner corner, double width, double height, double margin, double w, double h);

// Aspect fit centred in `rect`, scaled down with area averaging so a large
// picture drawn small stays clean.
void drawScaledImage(QPainter &painter, const QImage &image, const QRectF &rect);

} // namespace tvx
