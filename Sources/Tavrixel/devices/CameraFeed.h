#pragma once

#include "devices/CaptureError.h"
#include "devices/FrameSlot.h"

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
    std::optional<CaptureError> start(const QString &deviceID, bool uhd);
    // Ends the capture for good and empties the slot.
    void stop();

    const std::shared_ptr<FrameSlot> &slot() const { return slot_; }

private:
    std::shared_ptr<CaptureBackend> backend_;
    std::shared_ptr<FrameSlot> slot_ = std::make_shared<FrameSlot>();
    std::unique_ptr<CaptureSession> session_;
};

} // namespace tvx
