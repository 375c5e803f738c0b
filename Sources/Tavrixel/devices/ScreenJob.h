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
// Known by its pixels: a frame's picture is made anew for each tick, and the
// window keeps the one it shows alive, so its memory cannot come back as
// another picture meanwhile.
struct HeldFrames {
    const uchar *current = nullptr;  // pixels of the picture shown; none for a blank window
    // True when `picture` differs from what is shown (and becomes it).
    bool show(const QImage &picture)
    {
        const uchar *key = picture.isNull() ? nullptr : picture.constBits();
        if (key == current)
            return false;
        current = key;
        return true;
    }
};

} // namespace tvx
