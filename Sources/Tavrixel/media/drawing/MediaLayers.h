#pragma once

#include "graphics/renderer/GraphicsLayer.h"

#include <QRectF>
#include <QString>

namespace tvx {

class Renderer;
struct DrawContext;
struct GraphicsState;
struct Placement;

// The media layers of the draw pass; each draws nothing while its fade is at
// or below the shown threshold (the break countdown: 0.01 of the picture's).
// mediaLayers gives them with their orders.
GraphicsLayers mediaLayers();
void drawMedia(DrawContext &dc, const GraphicsState &state);
void drawLFrame(DrawContext &dc, const GraphicsState &state);
void drawSponsors(DrawContext &dc, const GraphicsState &state);
void drawAdCountdown(DrawContext &dc, const GraphicsState &state);

// The media window on a w x h output before its zoom: 16:9 from the width.
QRectF mediaWindowRect(const Placement &window, double w, double h);
// The window's zoom about its centre at fade value `f`: 90 % to 100 %.
double mediaWindowZoom(double f);

// The break countdown's time for the seconds left, rounded up: "2:35", "75:00".
QString adCountdownText(double remaining);
// Where the countdown box lies; its width keeps a fixed "00:00" slot so the
// box (and its cached card) stays the same while the seconds tick.
QRectF adCountdownBox(Renderer &renderer, const GraphicsState &state, double w, double h, double k);

} // namespace tvx
