#pragma once

// What every layer drawing function receives from the draw pass.
//
// The draw pass calls the layers the domains give (graphics/renderer/GraphicsLayer.h),
// by their order: the lower thirds' own in graphics/show/ShowLayers.cpp, the
// football, church and media ones in football/drawing/SportsLayers.h,
// church/drawing/ChurchLayers.h and media/drawing/MediaLayers.h. Each draws nothing while its
// own fade is at or below Fade::shownThreshold, and only reads.
//
// Space: output pixels, origin top left, y down (no flip needed with
// QPainter). Design sizes are multiplied by `k`; fractions by width/height.
// The painter arrives with antialiasing and smooth image transforms on, full
// opacity and no clip; a layer that changes opacity, clip or transform saves
// and restores the painter itself.
//
// Shared routines and caches live on the renderer (graphics/renderer/Renderer.h):
//   renderer.font(name, size)            cached font through the font resolver
//   renderer.line(text, font, color)     cached typeset line (width, ascent, descent, draw)
//   renderer.fill(p, rect, color, r)     filled (rounded) rectangle
//   renderer.drawImage(p, image, rect)   aspect-fit image
//   renderer.image(path)                 decoded image by path, null when missing
//   renderer.layerImage(key, size, fn)   cached layer image
//   renderer.glass(...)                  the glass card

#include <QDateTime>
#include <QRectF>

class QPainter;

namespace tvx {

class Renderer;
struct GraphicsState;

struct DrawContext {
    QPainter &painter;
    double width = 0;   // output pixels
    double height = 0;
    double k = 1;       // height / 1080
    double time = 0;    // media-clock seconds of this frame
    QDateTime wallTime; // wall-clock moment the clock layer shows (local time)
    Renderer &renderer;
    // Where a layer keeps itself, in output pixels (graphics/renderer/SafeArea.h):
    // its cards inside `safeArea`, a full-frame composition inside
    // `clearArea`, both clear of the crawl's band (`crawlBand`, empty with no
    // crawl on air). The draw pass gives them to every layer; empty when the
    // caller gives none (a scratch drawing).
    QRectF safeArea = {};
    QRectF clearArea = {};
    QRectF crawlBand = {};
};

} // namespace tvx
