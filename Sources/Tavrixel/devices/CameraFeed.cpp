#include "devices/CameraFeed.h"

#include "devices/CaptureBackend.h"

#include <algorithm>

namespace tvx {

CameraFeed::CameraFeed(std::shared_ptr<CaptureBackend> backend) : backend_(std::move(backend)) {}

CameraFeed::~CameraFeed() { stop(); }

std::optional<CaptureError> CameraFeed::start(const QString &deviceID, bool uhd, std::function<void()> onLost)
{
    const auto devices = backend_->videoDevices();
    const bool known = std::any_of(devices.begin(), devices.end(),
                                   [&](const CaptureDeviceInfo &d) { return d.id == deviceID; });
    if (!known)
        return CaptureError{1, captureerror::cameraNotFound};
    QString error;
    // The handler holds the slot, not the feed: a picture still on its way
    // while the feed goes finds the slot alive.
    std::weak_ptr<FrameSlot> slot = slot_;
    session_ = backend_->openCamera(
        deviceID, uhd,
        [slot](const QImage &picture) {
            if (auto s = slot.lock())
                s->set(picture);
        },
        [lost = lost_, onLost = std::move(onLost)] {
            if (!lost->exchange(true) && onLost)
                onLost();
        },
        &error);
    if (!session_)
        return CaptureError{1, error.isEmpty() ? captureerror::cameraNotFound : error};
    return std::nullopt;
}

void CameraFeed::stop()
{
    session_.reset(); // no picture arrives after this
    slot_->clear();
}

} // namespace tvx
