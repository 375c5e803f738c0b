// The controller's church set-up. Holyrics, the Bibles and the church
// graphics are not built yet.
#include "core/AppController.h"

#include "church/WebSource.h"
#include "core/CallTrace.h"
#include "graphics/Renderer.h"

namespace tvx {

void AppController::setupChurch()
{
    renderer()->setWebFrames(webSource().frames());
    pushChurch();
}

void AppController::pushChurch() {}

void AppController::cancelHolyrics() { calltrace::note(QStringLiteral("holyrics.cancel")); }

} // namespace tvx
