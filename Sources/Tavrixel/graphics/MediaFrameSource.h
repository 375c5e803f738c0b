#pragma once

#include <QImage>

namespace tvx {

// Whatever hands the media layer its newest picture (the media player).
class MediaFrameSource {
public:
    virtual ~MediaFrameSource() = default;
    // The picture to show at this media-clock time; null without media.
    virtual QImage currentFrame(double time) = 0;
};

} // namespace tvx
