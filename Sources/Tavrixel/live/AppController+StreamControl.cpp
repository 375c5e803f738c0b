// The controller's stream set-up and the streaming part of quitting. Going
// live, recording and the sources are not built yet.
#include "core/AppController.h"

#include "audio/MonitorOutput.h"
#include "streaming/StreamEngine.h"

#include <QSemaphore>

#include <cmath>
#include <memory>

namespace tvx {

void AppController::setupStream()
{
    pushStream();
}

void AppController::pushStream()
{
    streamEngine().applySettings(stream());
    monitorOutput().setVolume(std::pow(10.0, stream().monitorDB / 20.0));
}

void AppController::pushMultiview() {}

void AppController::shutdownStream()
{
    monitorOutput().stop();
    if (streamLive())
        streamEngine().stopOutputs();
    if (recording()) {
        // Shared, so a recording that finishes after the wait gave up still
        // has something to release.
        auto finished = std::make_shared<QSemaphore>();
        streamEngine().finishRecordings([finished] { finished->release(); });
        finished->tryAcquire(1, 5000);
    }
    streamEngine().stopTimers();
    streamEngine().closeAllFeeds();
}

} // namespace tvx
