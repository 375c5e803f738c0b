// Stand-ins for the media clears that clearAll() calls,
// until those domains bring their own operations: each takes its domain's
// layers off air with the edit-aware write and nothing more. Remove a
// function here when its domain defines it.

#include "controller/AppController.h"

#include "graphics/EditTarget.h"
#include "graphics/Renderer.h"

namespace tvx {

void AppController::clearMediaGraphics()
{
    const double now = mediaNow();
    const double length = lowerThirds_.transition();
    if (media_.onAir()) {
        mediaGeneration_.voidAll();
        media_.setOnAir(false);
        writeOnAir([now, length](GraphicsState &s) { s.media.media.go(0, now, length); });
    }
    if (media_.sponsorsOn()) {
        applyEditIfEditing({EditTarget::sponsors});
        media_.setSponsorsOn(false);
        writeOnAir([now, length](GraphicsState &s) { s.media.sponsors.go(0, now, length); });
    }
    if (media_.lframeOn()) {
        applyEditIfEditing({EditTarget::lframe});
        media_.setLframeOn(false);
        writeOnAir([now, length](GraphicsState &s) { s.media.lframe.go(0, now, length); });
    }
}

} // namespace tvx
