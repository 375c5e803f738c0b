#include "streaming/RecordingYield.h"

namespace tvx {

RecordingYield::RecordingYield(int behindAt, qint64 longestGapMs)
    : behindAt_(behindAt), longestGapMs_(longestGapMs)
{
}

bool RecordingYield::recordersTake(int streamBacklog, bool recorderFull, qint64 ms)
{
    // The next picture comes as far after this one as this one came after
    // the last: a picture is taken when skipping it would let the gap pass
    // the longest. Times can go back when the engine's clock starts again.
    const qint64 step = lastSeenMs_ && ms > *lastSeenMs_ ? ms - *lastSeenMs_ : 0;
    lastSeenMs_ = ms;
    const bool gapTooLong = lastTakenMs_ && (ms - *lastTakenMs_ + step > longestGapMs_ || ms < *lastTakenMs_);
    if ((streamBacklog >= behindAt_ || recorderFull) && lastTakenMs_ && !gapTooLong)
        return false;
    lastTakenMs_ = ms;
    return true;
}

} // namespace tvx
