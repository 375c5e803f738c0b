#pragma once

#include "devices/AudioSink.h"
#include "devices/CaptureError.h"

#include <atomic>
#include <memory>
#include <optional>

// An audio input of the system's capture framework: every buffer, whatever
// its float layout and rate, reaches the sink as 48 kHz planar channels.
namespace tvx {

class CaptureBackend;
class CaptureSession;
struct AudioPacket;

class AudioInputFeed final {
public:
    AudioInputFeed(QString key, AudioSink sink, std::shared_ptr<CaptureBackend> backend);
    ~AudioInputFeed();

    // Once per feed. A device the framework does not list fails with code 2.
    // `onLost` runs, on the capture thread, when the device goes away later.
    std::optional<CaptureError> start(const QString &deviceID, std::function<void()> onLost = {});
    bool lost() const { return lost_.load(); }
    void stop();

    // Channels of the last buffer handed to the sink; 0 until then.
    int channelCount() const { return channelCount_.load(); }

    // One buffer from the framework. Anything but 32-bit float is dropped
    // without a word and leaves the channel count alone.
    void deliver(const AudioPacket &packet);
    // The packet as 48 kHz planar channels; none when it is not 32-bit float.
    static std::optional<std::vector<std::vector<float>>> channelsOf(const AudioPacket &packet);

private:
    QString key_;
    AudioSink sink_;
    std::shared_ptr<CaptureBackend> backend_;
    std::unique_ptr<CaptureSession> session_;
    std::atomic<int> channelCount_{0};
    std::atomic<bool> lost_{false};
};

} // namespace tvx
