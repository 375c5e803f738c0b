// The controller's media set-up. The player and its graphics are not built
// yet, so there is nothing to push.
#include "controller/AppController.h"

#include "graphics/Renderer.h"
#include "media/MediaEngine.h"

namespace tvx {

void AppController::setupMedia()
{
    renderer()->setMediaSource(&mediaEngine());
    pushMedia();
}

void AppController::pushMedia() {}

} // namespace tvx
