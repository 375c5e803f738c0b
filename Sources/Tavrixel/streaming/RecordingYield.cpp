#include "streaming/RecordingYield.h"

namespace tvx {

RecordingYield::RecordingYield(int behindAt, qint64 longestGapMs)
    : behindAt_(behindAt), longestGapMs_(longestGapMs)
{
}

bool RecordingYield::recordersTake(int streamBacklog, qint64 ms)
{
    // Times can go back when the engine's clock starts again.
    const bool gapTooLong = lastTakenMs_ && (ms - *lastTakenMs_ >= longestGapMs_ || ms < *lastTakenMs_);
    if (streamBacklog >= behindAt_ && lastTakenMs_ && !gapTooLong)
        return false;
    lastTakenMs_ = ms;
    return true;
}

} // namespace tvx
