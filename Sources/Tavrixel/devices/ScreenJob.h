#pragma once

#include "graphics/Frame.h"

#include <QImage>

#include <memory>

namespace tvx {

// One kind of screen output: what each tick of the redraw timer puts in its
// windows. Ticks run one at a time on the screen-output thread.
class ScreenJob {
public:
    virtual ~ScreenJob() = default;
    virtual void tick() = 0;
};

// A picture over a frame's memory that keeps the frame alive (and out of its
// pool) for as long as any copy of the picture lives.
QImage pictureOf(std::shared_ptr<const Frame> frame);

// The picture last handed to a window, so an unchanged one is not sent again.
struct HeldFrames {
    qint64 current = 0;  // cache key of the picture shown; 0 for none
    // True when `picture` differs from what is shown (and becomes it).
    bool show(const QImage &picture)
    {
        const qint64 key = picture.isNull() ? 0 : picture.cacheKey();
        if (key == current)
            return false;
        current = key;
        return true;
    }
};

} // namespace tvx
