#include "church/ChurchLayers.h"

// The church layers are drawn by the church graphics; until they are built
// these keep the draw pass whole and draw nothing.
namespace tvx {

void drawLyrics(DrawContext &, const GraphicsState &) {}
void drawVerse(DrawContext &, const GraphicsState &) {}
void drawAnnouncements(DrawContext &, const GraphicsState &) {}
void drawOffering(DrawContext &, const GraphicsState &) {}
void drawCountdown(DrawContext &, const GraphicsState &) {}

} // namespace tvx
