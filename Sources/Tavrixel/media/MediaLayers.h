#pragma once

namespace tvx {

struct DrawContext;
struct GraphicsState;

// The media layers of the draw pass; each draws nothing while its fade is at
// or below the shown threshold.
void drawMedia(DrawContext &dc, const GraphicsState &state);
void drawLFrame(DrawContext &dc, const GraphicsState &state);
void drawSponsors(DrawContext &dc, const GraphicsState &state);
void drawAdCountdown(DrawContext &dc, const GraphicsState &state);

} // namespace tvx
