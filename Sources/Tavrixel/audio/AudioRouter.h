#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace tvx {

// The one entry for the program's own sound (the media player under
// "media:player", the jingles under "media:vinhetas"): every block is brought
// to 48 kHz and handed to the sink, which the controller points at the mixer.
class AudioRouter final {
public:
    using Channels = std::vector<std::vector<float>>;
    using Sink = std::function<void(const QString &key, const Channels &channels)>;

    // How a block of samples is laid out, as a decoder hands it over.
    struct BufferFormat {
        double sampleRate = 0;
        int channelsPerFrame = 0;  // interleaved blocks; 0 counts as 1
        int bitsPerChannel = 0;
        bool isFloat = false;
        bool nonInterleaved = false;  // one buffer per channel
    };
    struct Buffer {
        const void *data = nullptr;
        int byteSize = 0;
    };

    static AudioRouter &shared();

    // Planar channels of up to `frames` samples out of a block; only 32-bit
    // float is read, anything else gives none. Non-interleaved: one channel
    // per buffer that has data. Interleaved: the first buffer, split.
    static Channels channels(const std::vector<Buffer> &buffers, int frames, const BufferFormat &format);

    // None drops everything pushed from then on. Returns once no push is
    // still calling the old sink, so its owner may then go away.
    void setSink(Sink sink);
    // Planar channels at `sampleRate` Hz, from any thread; the sink is called
    // on this thread, outside the router's lock. A rate within 1 Hz of 48 kHz,
    // or not above 0, passes unchanged.
    void push(const QString &key, const Channels &channels, double sampleRate);

private:
    std::mutex lock_;
    std::shared_ptr<const Sink> sink_;
    std::shared_mutex calls_; // held shared by every push while it calls the sink
};

} // namespace tvx
