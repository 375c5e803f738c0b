#pragma once

#include "devices/CaptureError.h"
#include "devices/FrameSlot.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// A camera or capture card of the system's capture framework: every picture,
// already BGRA, goes into the feed's slot as it is.
namespace tvx {

class CaptureBackend;
class CaptureSession;

class CameraFeed final {
public:
    explicit CameraFeed(std::shared_ptr<CaptureBackend> backend);
    ~CameraFeed();

    // Once per feed. A device the framework does not list fails with code 1.
    // `onLost` runs, on the capture thread, when the device goes away later.
    std::optional<CaptureError> start(const QString &deviceID, bool uhd, std::function<void()> onLost = {});
    // Ends the capture for good and empties the slot.
    void stop();

    const std::shared_ptr<FrameSlot> &slot() const { return slot_; }
    // The device went away while the feed ran.
    bool lost() const { return lost_->load(); }

private:
    std::shared_ptr<CaptureBackend> backend_;
    std::shared_ptr<FrameSlot> slot_ = std::make_shared<FrameSlot>();
    std::unique_ptr<CaptureSession> session_;
    std::shared_ptr<std::atomic<bool>> lost_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace tvx
