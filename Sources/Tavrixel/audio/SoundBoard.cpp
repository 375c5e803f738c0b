#include "audio/SoundBoard.h"

#include "audio/AudioRouter.h"
#include "audio/PulledOutput.h"
#include "core/FiniteSamples.h"
#include "core/SteadyTicker.h"
#include "devices/CaptureDeviceInfo.h"

#include <QFileInfo>
#include <QMediaDevices>

#include <algorithm>
#include <chrono>
#include <vector>

namespace tvx {

SoundBoard::SoundBoard(Clock clock) : clock_(clock) {}

SoundBoard::~SoundBoard() { stop(); }

void SoundBoard::stop()
{
    // The clocks first: they read the voices.
    output_.reset();
    steady_.reset();
    started_ = false;
    stopAll();
}

std::optional<QString> SoundBoard::play(const std::optional<QString> &path, double volume)
{
    if (!path || path->isEmpty())
        return std::nullopt;
    QString reason;
    auto sound = AudioFileDecoder::decode(*path, 48000, &reason);
    if (!sound)
        return QStringLiteral("Não consegui tocar ") + QFileInfo(*path).fileName() + QStringLiteral(": ") + reason;
    startClock();
    std::lock_guard guard(lock_);
    voices_.push_back({std::make_shared<const DecodedAudio>(std::move(*sound)), 0,
                       float(std::clamp(volume, 0.0, 1.0))});
    return std::nullopt;
}

void SoundBoard::stopAll()
{
    std::lock_guard guard(lock_);
    voices_.clear();
}

int SoundBoard::playing() const
{
    std::lock_guard guard(lock_);
    return int(voices_.size());
}

void SoundBoard::startClock()
{
    if (started_ || clock_ == Clock::manual)
        return;
    started_ = true;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!device.isNull()) {
        output_ = std::make_unique<PulledOutput>(QStringLiteral("tavrixel.vinhetas"));
        if (!output_->open(device, [this](int n, float *l, float *r) { render(n, l, r); }))
            return;
        output_.reset();
    }
    // Every 10 ms, the frames real time has made due at 48 kHz; after a stall
    // (a suspended machine) it plays on from now, not catching up.
    steady_ = std::make_unique<SteadyTicker>(QStringLiteral("tavrixel.vinhetas"));
    steady_->start(std::chrono::milliseconds(10), std::chrono::milliseconds(10), [this, last = 0LL](long long slot) mutable {
        const int n = int(std::min(slot - last, 10LL)) * 480;
        last = slot;
        if (n <= 0)
            return;
        std::vector<float> l(static_cast<size_t>(n)), r(static_cast<size_t>(n));
        render(n, l.data(), r.data());
    });
}

void SoundBoard::render(int n, float *left, float *right)
{
    std::fill_n(left, n, 0.0f);
    std::fill_n(right, n, 0.0f);
    {
        std::lock_guard guard(lock_);
        for (Voice &v : voices_) {
            const DecodedAudio &s = *v.sound;
            const float *l = s.channels.front().data();
            const float *r = s.channels.back().data();
            const size_t count = std::min(size_t(n), s.frames() - v.position);
            for (size_t i = 0; i < count; ++i) {
                left[i] += v.volume * l[v.position + i];
                right[i] += v.volume * r[v.position + i];
            }
            v.position += count;
        }
        std::erase_if(voices_, [](const Voice &v) { return v.position >= v.sound->frames(); });
    }
    finitesamples::zeroNonFinite(left, size_t(n));
    finitesamples::zeroNonFinite(right, size_t(n));
    AudioRouter::shared().push(sourcekey::jingles, {std::vector<float>(left, left + n), std::vector<float>(right, right + n)},
                               48000.0);
}

} // namespace tvx
