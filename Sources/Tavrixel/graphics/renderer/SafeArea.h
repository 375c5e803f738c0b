#pragma once

#include <QRectF>

class QPainter;

namespace tvx {

struct GraphicsState;

// Where the texts and cards of the layers stay, in output pixels: inside the
// global margin on every side and, while the crawl runs at the top, below
// its band (which follows the crawl's slide, so a graphic moves with it).
QRectF safeArea(const GraphicsState &state, double width, double height, double time);

// The whole picture less the crawl's band at the top: where a composition
// made for the full frame stays.
QRectF clearPicture(const GraphicsState &state, double width, double height, double time);

// The lowest y of the crawl's band at the top, with a gap under it, at
// `time`; 0 when no crawl runs at the top.
double crawlClearance(const GraphicsState &state, double height, double time);

// `rect` moved the least that puts it inside `area`, or centred on `area`
// along a side where it is larger. `rect` itself when `area` is empty.
QRectF keptInside(const QRectF &rect, const QRectF &area);

// Moves the painter, and scales it down when it must, so that `extent` (in
// the painter's coordinates) lands inside `area` (output pixels): a graphic
// placed near an edge, or larger than the picture, stays whole. Nothing when
// `area` is empty.
void keepPlacedInside(QPainter &painter, const QRectF &extent, const QRectF &area);

} // namespace tvx
