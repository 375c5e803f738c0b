/*
 * Provides picture memory with aligned rows and recycles it through a pool. take() hands out a
 * shared pointer whose deleter brings the frame back to the pool, or frees it when the pool has
 * gone.
 */
#include "graphics/Frame.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace tvx {

namespace {
constexpr int rowAlignment = 64;
}

// Rows are rounded up to whole 64-byte steps: 100 pixels need 400 bytes and get 448. That also
// makes the total a multiple of the alignment, as aligned_alloc asks.
Frame::Frame(int width, int height)
    : width_(width), height_(height),
      bytesPerLine_((width * 4 + rowAlignment - 1) / rowAlignment * rowAlignment),
      bits_(static_cast<uchar *>(std::aligned_alloc(rowAlignment, size_t(bytesPerLine_) * size_t(height))))
{
    if (!bits_)
        throw std::bad_alloc();
}

Frame::~Frame() { std::free(bits_); }

QImage Frame::image()
{
    return QImage(bits_, width_, height_, bytesPerLine_, QImage::Format_ARGB32_Premultiplied);
}

QImage Frame::constImage() const
{
    return QImage(static_cast<const uchar *>(bits_), width_, height_, bytesPerLine_,
                  QImage::Format_ARGB32_Premultiplied);
}

void Frame::clear() { std::memset(bits_, 0, byteCount()); }

std::shared_ptr<FramePool> FramePool::make(int width, int height)
{
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        return nullptr;
    return std::shared_ptr<FramePool>(new FramePool(width, height));
}

std::shared_ptr<Frame> FramePool::take()
{
    std::unique_ptr<Frame> frame;
    {
        std::lock_guard guard(lock_);
        if (!free_.empty()) {
            frame = std::move(free_.back());
            free_.pop_back();
        }
    }
    if (!frame) {
        try {
            frame = std::make_unique<Frame>(width_, height_);
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
    }
    // Held weakly, so frames still in use do not keep the pool alive.
    std::weak_ptr<FramePool> home = weak_from_this();
    return std::shared_ptr<Frame>(frame.release(), [home](Frame *f) {
        if (auto pool = home.lock())
            pool->giveBack(f);
        else
            delete f;
    });
}

void FramePool::giveBack(Frame *frame)
{
    // Declared before the guard, so a surplus frame is freed after the lock is released.
    std::unique_ptr<Frame> owned(frame);
    std::lock_guard guard(lock_);
    if (free_.size() < keptFrames)
        free_.push_back(std::move(owned));
}

} // namespace tvx
