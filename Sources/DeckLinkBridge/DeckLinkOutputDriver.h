#pragma once

#include "DeckLinkBridge/DeckLinkDriver.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The playback half of the driver: what the SDI output bridge calls and the
// results it relies on.
namespace dlb {

namespace attribute {
inline constexpr FourCC internalKeying = fourcc("keyi");
inline constexpr FourCC externalKeying = fourcc("keye");
} // namespace attribute

namespace setting {
inline constexpr FourCC sdi444Output = fourcc("444o");  // 4:4:4 on the SDI link
} // namespace setting

enum class FieldDominance { progressive, lowerFirst, upperFirst, progressiveSegmented };

// How a scheduled frame left the device.
enum class Completion { completed = 0, displayedLate = 1, dropped = 2, flushed = 3 };

struct OutputMode {
    FourCC id = 0;
    int width = 0;
    int height = 0;
    std::int64_t frameDuration = 1001;
    std::int64_t timeScale = 30000;
    FieldDominance fieldDominance = FieldDominance::progressive;
    std::string name;
};

// One picture in device memory.
class VideoFrame {
public:
    virtual ~VideoFrame() = default;
    // Null when the memory cannot be reached.
    virtual std::uint8_t *bytes() = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int rowBytes() const = 0;
    virtual FourCC pixelFormat() const = 0;
};

// Told by the device each time a scheduled frame is done with, on a thread of
// the driver's.
class OutputCallback {
public:
    virtual ~OutputCallback() = default;
    virtual void scheduledFrameCompleted(VideoFrame *frame, Completion result) = 0;
    virtual void scheduledPlaybackHasStopped() {}
};

// The playback half of a device. Calls that can fail return false.
class DeviceOutput {
public:
    virtual ~DeviceOutput() = default;
    virtual std::vector<OutputMode> displayModes() = 0;
    // `keying`: the frames will carry a key. False when the question itself
    // failed; otherwise the answer is in `supported`.
    virtual bool doesSupportVideoMode(FourCC mode, FourCC pixelFormat, bool keying, bool *supported) = 0;
    // Null unregisters. The device keeps the callback alive while registered.
    virtual bool setScheduledFrameCompletionCallback(std::shared_ptr<OutputCallback> callback) = 0;
    virtual bool enableVideoOutput(FourCC mode) = 0;
    virtual void disableVideoOutput() = 0;
    // Null on failure.
    virtual std::shared_ptr<VideoFrame> createVideoFrame(int width, int height, int rowBytes, FourCC pixelFormat) = 0;
    virtual bool scheduleVideoFrame(const std::shared_ptr<VideoFrame> &frame, std::int64_t displayTime,
                                    std::int64_t duration, std::int64_t timeScale) = 0;
    virtual bool startScheduledPlayback(std::int64_t startTime, std::int64_t timeScale, double speed) = 0;
    // Unshown frames come back as flushed before it returns.
    virtual void stopScheduledPlayback() = 0;
    virtual std::uint32_t bufferedVideoFrameCount() = 0;
};

class Keyer {
public:
    virtual ~Keyer() = default;
    virtual bool enable(bool external) = 0;
    virtual bool setLevel(std::uint8_t level) = 0;
    virtual void disable() = 0;
};

class Configuration {
public:
    virtual ~Configuration() = default;
    virtual bool setFlag(FourCC setting, bool value) = 0;
};

} // namespace dlb
