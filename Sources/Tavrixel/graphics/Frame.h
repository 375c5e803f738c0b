#pragma once

#include <QImage>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace tvx {

// One BGRA frame (premultiplied alpha, sRGB) in memory of its own, rows
// aligned for vector loads. Taken from a `FramePool`, to which it returns when
// its last holder lets go.
class Frame final {
public:
    Frame(int width, int height);
    ~Frame();
    Frame(const Frame &) = delete;
    Frame &operator=(const Frame &) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int bytesPerLine() const { return bytesPerLine_; }
    uchar *bits() { return bits_; }
    const uchar *bits() const { return bits_; }
    size_t byteCount() const { return size_t(bytesPerLine_) * size_t(height_); }

    // A QImage over this frame's memory (no copy); valid while the frame lives.
    QImage image();
    QImage constImage() const;

    void clear();  // fully transparent

private:
    int width_;
    int height_;
    int bytesPerLine_;
    uchar *bits_;
};

// Frames of one size, reused so no frame allocates on the hot path.
class FramePool final : public std::enable_shared_from_this<FramePool> {
public:
    static std::shared_ptr<FramePool> make(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

    // A frame of the pool's size (its pixels are whatever they were); null
    // when memory cannot be had.
    std::shared_ptr<Frame> take();

    // Frames kept for reuse when returned beyond those in use.
    static constexpr size_t keptFrames = 4;

private:
    FramePool(int width, int height) : width_(width), height_(height) {}
    void giveBack(Frame *frame);

    int width_;
    int height_;
    std::mutex lock_;
    std::vector<std::unique_ptr<Frame>> free_;
};

} // namespace tvx
