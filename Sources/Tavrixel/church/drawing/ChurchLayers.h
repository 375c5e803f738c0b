#pragma once

#include "graphics/renderer/GraphicsLayer.h"

namespace tvx {

struct DrawContext;
struct GraphicsState;

// The church layers of the draw pass; each draws nothing while its fade is at
// or below the shown threshold. Each lives in its own file: LyricsDrawing,
// VerseDrawing, AnnouncementsDrawing, OfferingDrawing, CountdownDrawing.
// churchLayers gives them with their orders, and the web page under them.
GraphicsLayers churchLayers();
void drawLyrics(DrawContext &dc, const GraphicsState &state);
void drawVerse(DrawContext &dc, const GraphicsState &state);
void drawAnnouncements(DrawContext &dc, const GraphicsState &state);
void drawOffering(DrawContext &dc, const GraphicsState &state);
void drawCountdown(DrawContext &dc, const GraphicsState &state);

} // namespace tvx
