/*
 * Opens one audio input through the capture backend and passes its sound to the sink under the
 * feed's key. Each packet goes from the session's callback to `deliver`, which has `channelsOf`
 * split it into channels, zero the non-finite samples and convert the rate. The callbacks hold
 * `this`, so the session has to end before the feed does, which the destructor ensures through
 * `stop`. Once the device is lost, later packets are ignored.
 */
#include "devices/AudioInputFeed.h"

#include "core/FiniteSamples.h"
#include "devices/AudioResample.h"
#include "devices/CaptureBackend.h"

#include <algorithm>
#include <cmath>

namespace tvx {

AudioInputFeed::AudioInputFeed(QString key, AudioSink sink, std::shared_ptr<CaptureBackend> backend)
    : key_(std::move(key)), sink_(std::move(sink)), backend_(std::move(backend))
{
}

AudioInputFeed::~AudioInputFeed() { stop(); }

std::optional<CaptureError> AudioInputFeed::start(const QString &deviceID, std::function<void()> onLost)
{
    // Checked first because the backend's `openAudio` expects a device that exists.
    const auto devices = backend_->audioDevices();
    const bool known = std::any_of(devices.begin(), devices.end(),
                                   [&](const CaptureDeviceInfo &d) { return d.id == deviceID; });
    if (!known)
        return CaptureError{2, captureerror::audioInputNotFound};
    QString error;
    session_ = backend_->openAudio(
        deviceID, [this](const AudioPacket &packet) { deliver(packet); },
        [this, onLost = std::move(onLost)] {
            // The exchange lets `onLost` run at most once, and the flag is already set when it
            // does.
            if (!lost_.exchange(true) && onLost)
                onLost();
        },
        &error);
    if (!session_)
        return CaptureError{2, error.isEmpty() ? captureerror::audioInputNotFound : error};
    return std::nullopt;
}

void AudioInputFeed::stop()
{
    session_.reset(); // no buffer arrives after this
}

std::optional<std::vector<std::vector<float>>> AudioInputFeed::channelsOf(const AudioPacket &packet)
{
    if (!packet.isFloat || packet.bitsPerChannel != 32 || packet.frames < 1)
        return std::nullopt;
    std::vector<std::vector<float>> channels;
    if (packet.nonInterleaved) {
        // Null buffers are skipped, so there can be fewer channels than `channelsPerFrame`, and
        // later ones move down a place.
        for (const void *buffer : packet.buffers)
            if (buffer) {
                const float *s = static_cast<const float *>(buffer);
                channels.emplace_back(s, s + packet.frames);
            }
    } else if (!packet.buffers.empty() && packet.buffers.front() && packet.channelsPerFrame > 0) {
        const float *s = static_cast<const float *>(packet.buffers.front());
        const int n = packet.channelsPerFrame;
        channels.assign(n, std::vector<float>(packet.frames));
        // Frame `i` holds its channels side by side: in stereo, the second channel of frame 3 is
        // `s[7]`.
        for (int i = 0; i < packet.frames; ++i)
            for (int j = 0; j < n; ++j)
                channels[j][i] = s[qsizetype(i) * n + j];
    }
    // Done before resampling, where one NaN would spread into the samples interpolated from it.
    finitesamples::zeroNonFinite(channels);
    // Rates within 1 Hz of 48000 pass unconverted, as does an unknown rate of 0. At 44100, 441
    // frames become 480.
    if (packet.sampleRate > 0 && std::abs(packet.sampleRate - 48000.0) > 1.0)
        for (auto &channel : channels)
            channel = AudioResample::linear(channel, packet.sampleRate, 48000.0);
    return channels;
}

void AudioInputFeed::deliver(const AudioPacket &packet)
{
    // A lost input is silent until the hub opens it again, whatever the framework still hands over.
    if (lost_.load())
        return;
    auto channels = channelsOf(packet);
    if (!channels)
        return;
    channelCount_ = int(channels->size());
    if (sink_)
        sink_(key_, *channels);
}

} // namespace tvx
