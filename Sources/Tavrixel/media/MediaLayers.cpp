#include "media/MediaLayers.h"

// The media layers are drawn by the media playback; until they are built
// these keep the draw pass whole and draw nothing.
namespace tvx {

void drawMedia(DrawContext &, const GraphicsState &) {}
void drawSponsors(DrawContext &, const GraphicsState &) {}
void drawAdCountdown(DrawContext &, const GraphicsState &) {}

} // namespace tvx
