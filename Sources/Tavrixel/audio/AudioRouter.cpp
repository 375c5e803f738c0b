#include "audio/AudioRouter.h"

#include "devices/AudioResample.h"

#include <cmath>

namespace tvx {

AudioRouter &AudioRouter::shared()
{
    static AudioRouter router;
    return router;
}

void AudioRouter::setSink(Sink sink)
{
    auto next = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
    {
        std::lock_guard guard(lock_);
        sink_ = std::move(next);
    }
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

} // namespace tvx
