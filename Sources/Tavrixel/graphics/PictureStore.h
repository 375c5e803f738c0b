#pragma once

#include <QImage>

#include <mutex>

namespace tvx {

// The last picture a source captured off the draw pass (the web page), handed
// from the capture to the layer that draws it; the lock is held only to swap
// or copy the (shared) image.
class PictureStore final {
public:
    void set(const QImage &image)
    {
        std::lock_guard guard(lock_);
        image_ = image;
    }
    QImage current() const
    {
        std::lock_guard guard(lock_);
        return image_;
    }

private:
    mutable std::mutex lock_;
    QImage image_;
};

} // namespace tvx
