/*
 * Hands out the held still or, without one, the last frame, under one lock that stop() takes to
 * clear both.
 */
#include "media/MediaEngine.h"

#include "core/CallTrace.h"

namespace tvx {

QImage MediaEngine::currentFrame(double)
{
    std::lock_guard guard(lock_);
    return still_.isNull() ? lastFrame_ : still_;
}

void MediaEngine::stop()
{
    calltrace::note(QStringLiteral("media.stop"));
    std::lock_guard guard(lock_);
    still_ = QImage();
    lastFrame_ = QImage();
}

} // namespace tvx
