#pragma once

#include <QImage>

#include <mutex>

namespace tvx {

// The web page's last captured image, handed from the capture to the draw
// pass; the lock is held only to swap or copy the (shared) image.
class WebFrameStore final {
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
