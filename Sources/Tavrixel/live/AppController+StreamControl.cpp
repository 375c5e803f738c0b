// The controller's stream set-up and the streaming part of quitting. Going
// live, recording and the sources are not built yet.
#include "core/AppController.h"

#include "audio/MonitorOutput.h"
#include "streaming/StreamEngine.h"

#include <cmath>

namespace tvx {

void AppController::setupStream()
{
    setupAudio();
    pushStream();
}

void AppController::pushStream()
{
    streamEngine().applySettings(stream());
    pushAudio();
}

void AppController::pushMultiview() {}

void AppController::shutdownStream()
{
    monitorOutput().stop();
    if (streamLive())
        streamEngine().stopOutputs();
    // Also when no recording runs: one stopped just before quitting may still
    // be closing its file, and quitting must not cut it.
    streamEngine().finishRecordings({});
    streamEngine().stopTimers();
    streamEngine().closeAllFeeds();
}

} // namespace tvx
