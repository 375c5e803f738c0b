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
    const double length = transition_;
    if (mediaOnAir()) {
        mediaGeneration.voidAll();
        setMediaOnAir(false);
        writeOnAir([now, length](GraphicsState &s) { s.media.media.go(0, now, length); });
    }
    if (sponsorsOn()) {
        applyEditIfEditing({EditTarget::sponsors});
        setSponsorsOn(false);
        writeOnAir([now, length](GraphicsState &s) { s.media.sponsors.go(0, now, length); });
    }
    if (lframeOn()) {
        applyEditIfEditing({EditTarget::lframe});
        setLframeOn(false);
        writeOnAir([now, length](GraphicsState &s) { s.media.lframe.go(0, now, length); });
    }
}

} // namespace tvx
