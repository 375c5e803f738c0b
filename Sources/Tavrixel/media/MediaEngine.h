#pragma once

#include "graphics/MediaFrameSource.h"

#include <QImage>

#include <mutex>

namespace tvx {

// The one media player. Playback is not built yet: it has no player, so it
// gives no picture.
class MediaEngine final : public MediaFrameSource {
public:
    MediaEngine() = default;

    QImage currentFrame(double time) override;
    // Drops the player and its pictures; safe when nothing plays.
    void stop();

private:
    std::mutex lock_;
    QImage still_;
    QImage lastFrame_;
};

} // namespace tvx
