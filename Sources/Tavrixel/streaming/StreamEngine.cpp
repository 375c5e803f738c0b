#include "streaming/StreamEngine.h"

#include "core/CallTrace.h"

namespace tvx {

StreamEngine::StreamEngine(Renderer &renderer) : renderer_(renderer)
{
    calltrace::note(QStringLiteral("streamEngine.build"));
}

void StreamEngine::applySettings(const StreamSettings &) {}

void StreamEngine::stopOutputs() { calltrace::note(QStringLiteral("streamEngine.stopOutputs")); }

void StreamEngine::finishRecordings(std::function<void()> done)
{
    calltrace::note(QStringLiteral("streamEngine.finishRecordings"));
    if (done)
        done();
}

void StreamEngine::stopTimers() { calltrace::note(QStringLiteral("streamEngine.stopTimers")); }

void StreamEngine::closeAllFeeds() { calltrace::note(QStringLiteral("streamEngine.closeAllFeeds")); }

} // namespace tvx
