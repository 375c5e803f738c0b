#pragma once

#include <QImage>

#include <cstdint>
#include <mutex>

// The newest picture of one video source. Its feed stores every new picture
// here; readers take the newest one at their own pace. There is no queue:
// a picture nobody read in time is simply replaced.
//
// Pictures are 32-bit BGRA QImages. QImage shares its pixels by reference, so
// a reader's copy stays a stable picture whatever the feed stores later.
namespace tvx {

class FrameSlot final {
public:
    struct Snapshot {
        QImage buffer; // null: no picture
        std::uint64_t frames = 0;
    };

    FrameSlot() = default;
    // Starting the counter elsewhere than 0 is for tests of the wrap-around.
    explicit FrameSlot(std::uint64_t frames) : frames_(frames) {}
    FrameSlot(const FrameSlot &) = delete;
    FrameSlot &operator=(const FrameSlot &) = delete;

    // Only the feed that owns the slot calls these, on its capture thread.
    void set(QImage buffer);
    void clear();

    // The newest picture (null before the first one and after the feed stopped).
    QImage buffer() const;
    std::uint64_t frames() const;
    Snapshot snapshot() const;

private:
    mutable std::mutex lock_;
    QImage buffer_;
    std::uint64_t frames_ = 0; // wraps around, never reset
};

} // namespace tvx
