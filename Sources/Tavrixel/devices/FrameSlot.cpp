#include "devices/FrameSlot.h"

#include <utility>

namespace tvx {

void FrameSlot::set(QImage buffer)
{
    QImage previous;
    {
        std::lock_guard guard(lock_);
        previous = std::exchange(buffer_, std::move(buffer));
        ++frames_; // unsigned: wraps to 0 after the largest value
    }
    // The old picture's last reference may go here, outside the lock.
}

void FrameSlot::clear()
{
    QImage previous;
    std::lock_guard guard(lock_);
    previous = std::exchange(buffer_, QImage());
}

QImage FrameSlot::buffer() const
{
    std::lock_guard guard(lock_);
    return buffer_;
}

std::uint64_t FrameSlot::frames() const
{
    std::lock_guard guard(lock_);
    return frames_;
}

FrameSlot::Snapshot FrameSlot::snapshot() const
{
    std::lock_guard guard(lock_);
    return {buffer_, frames_};
}

} // namespace tvx
