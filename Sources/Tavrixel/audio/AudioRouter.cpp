/*
 * Splits decoder blocks into planar channels, brings pushed blocks to 48 kHz and passes them to
 * one replaceable sink. Two locks share the work: `lock_` covers just the swap or copy of the sink
 * pointer, while `calls_` is held shared for a whole push, so that replacing the sink can wait for
 * running calls.
 */
#include "audio/AudioRouter.h"

#include "devices/AudioResample.h"

#include <algorithm>
#include <cmath>

namespace tvx {

// Never destroyed: a sound thread may still render into it while exit
// destroys the static objects.
AudioRouter &AudioRouter::shared()
{
    static auto *router = new AudioRouter;
    return *router;
}

void AudioRouter::setSink(Sink sink)
{
    auto next = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
    {
        std::lock_guard guard(lock_);
        sink_ = std::move(next);
    }
    // Taken after the swap: a push that began earlier may still hold the old sink, and this
    // exclusive lock waits for its shared one. A sink must therefore not call setSink from inside
    // its own call.
    std::unique_lock waitForCalls(calls_);
}

void AudioRouter::push(const QString &key, const Channels &channels, double sampleRate)
{
    std::shared_lock call(calls_);
    std::shared_ptr<const Sink> sink;
    {
        std::lock_guard guard(lock_);
        sink = sink_;
    }
    if (!sink || channels.empty())
        return;
    if (sampleRate > 0 && std::fabs(sampleRate - 48000.0) > 1.0) {
        Channels converted;
        converted.reserve(channels.size());
        for (const std::vector<float> &c : channels)
            converted.push_back(AudioResample::linear(c, sampleRate, 48000.0));
        (*sink)(key, converted);
        return;
    }
    (*sink)(key, channels);
}

AudioRouter::Channels AudioRouter::channels(const std::vector<Buffer> &buffers, int frames,
                                            const BufferFormat &format)
{
    Channels out;
    if (frames < 1 || !format.isFloat || format.bitsPerChannel != 32)
        return out;
    if (format.nonInterleaved) {
        for (const Buffer &b : buffers) {
            if (!b.data)
                continue;
            const int n = b.byteSize < 4 ? 0 : std::min(frames, b.byteSize / 4);
            const auto *s = static_cast<const float *>(b.data);
            out.emplace_back(s, s + n);
        }
        return out;
    }
    if (buffers.empty() || !buffers.front().data)
        return out;
    const int ch = std::max(format.channelsPerFrame, 1);
    const int total = std::max(buffers.front().byteSize, 0) / 4;
    // Whole frames only: 20 bytes of stereo hold 5 floats, so with enough `frames` m is 2 and the
    // odd float is left out.
    const int m = std::min(frames, total / ch);
    const auto *s = static_cast<const float *>(buffers.front().data);
    out.resize(size_t(ch));
    // Too short for a single frame: the result still has `ch` channels, each empty.
    if (ch > total)
        return out;
    for (int k = 0; k < ch; ++k) {
        out[size_t(k)].resize(size_t(m));
        for (int i = 0; i < m; ++i)
            out[size_t(k)][size_t(i)] = s[i * ch + k];
    }
    return out;
}

} // namespace tvx
