#pragma once

#include <QRectF>

class QPainter;

namespace tvx {

struct DrawContext;
struct GraphicsState;

// The picture's outer edge, in output pixels, that the cards leave empty,
// their shadows and glows too.
inline constexpr double outerEdge = 24;

// The crawl's band where it stands at `time` (it slides in from the nearer
// edge), in output pixels; empty while no crawl is on air.
QRectF crawlBand(const GraphicsState &state, double width, double height, double time);

// Where the texts and cards of the layers stay, in output pixels: inside the
// global margin on every side and clear of the crawl's band, at the top or
// at the bottom (the band follows the crawl's slide, so a graphic moves with
// it).
QRectF safeArea(const GraphicsState &state, double width, double height, double time);

// The whole picture less the crawl's band and what lies beyond it: where a
// composition made for the full frame stays.
QRectF clearPicture(const GraphicsState &state, double width, double height, double time);

// The lowest y of the crawl's band at the top, with a gap under it, at
// `time`; 0 when no crawl runs at the top.
double crawlClearance(const GraphicsState &state, double height, double time);

// Nothing the layer draws from now on, shadows and glows included, lands
// on the crawl's band or beyond it: for the cards and panels, which keep
// out of it. A `card` also keeps out of the picture's outer half margin, and
// of its outer 24 pixels however small the margin's half.
void keepOffCrawl(DrawContext &dc, bool card = false);

// `rect` moved the least that puts it inside `area`, or centred on `area`
// along a side where it is larger. `rect` itself when `area` is empty.
QRectF keptInside(const QRectF &rect, const QRectF &area);

// Moves the painter, and scales it down when it must, so that `extent` (in
// the painter's coordinates) lands inside `area` (output pixels): a graphic
// placed near an edge, or larger than the picture, stays whole. Nothing when
// `area` is empty.
void keepPlacedInside(QPainter &painter, const QRectF &extent, const QRectF &area);

} // namespace tvx
