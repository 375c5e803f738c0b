/*
 * Mixes short decoded files into one 48 kHz stereo stream, for the default output device and the
 * audio router. prepare() records a file and posts its decode; play() adds a voice if the sound is
 * there, otherwise a waiting entry that decode() turns into a voice. render(), called by whichever
 * clock runs, sums the voices and drops those that have ended. lock_ guards what the threads
 * share, while the clocks and the decoder are handled by the owner's thread.
 */
#include "audio/SoundBoard.h"

#include "audio/AudioRouter.h"
#include "audio/PulledOutput.h"
#include "core/FiniteSamples.h"
#include "core/SerialWorker.h"
#include "core/SteadyTicker.h"
#include "devices/CaptureDeviceInfo.h"

#include <QFileInfo>
#include <QMediaDevices>

#include <algorithm>
#include <chrono>
#include <vector>

namespace tvx {

SoundBoard::SoundBoard(Clock clock) : clock_(clock) {}

SoundBoard::~SoundBoard()
{
    stop();
    // A decode still running reaches the fields below.
    decoder_.reset();
}

// lock_ must not be held here: ending the output waits for its thread, whose render() may itself
// be waiting for lock_.
void SoundBoard::stop()
{
    // The clocks first: they read the voices.
    output_.reset();
    steady_.reset();
    started_ = false;
    stopAll();
}

namespace {

QString cannotPlay(const QString &path, const QString &reason)
{
    return QStringLiteral("Não consegui tocar ") + QFileInfo(path).fileName() + QStringLiteral(": ") + reason;
}

} // namespace

void SoundBoard::setProblemHandler(std::function<void(const QString &message)> handler)
{
    std::lock_guard guard(lock_);
    problems_ = std::move(handler);
}

void SoundBoard::prepare(const QString &path)
{
    if (path.isEmpty())
        return;
    const quint64 serial = ++decodes_;
    {
        std::lock_guard guard(lock_);
        // An entry already there, whether decoding, decoded or failed, is left as it is. A new one
        // goes in before the post, as decode() drops a result that finds no entry.
        if (!kept_.try_emplace(path, Kept{{}, {}, serial}).second)
            return;
    }
    if (!decoder_)
        decoder_ = std::make_unique<SerialWorker>(QStringLiteral("tavrixel.sons"));
    decoder_->post([this, path, serial] { decode(path, serial); });
}

void SoundBoard::release(const QString &path)
{
    std::shared_ptr<const DecodedAudio> gone;  // let go of outside the lock
    std::lock_guard guard(lock_);
    const auto it = kept_.find(path);
    if (it == kept_.end())
        return;
    // A voice already playing holds its own reference and plays to the end; only plays still
    // waiting are dropped.
    gone = std::move(it->second.sound);
    kept_.erase(it);
    std::erase_if(waiting_, [&path](const Waiting &w) { return w.path == path; });
}

bool SoundBoard::ready(const QString &path) const
{
    std::lock_guard guard(lock_);
    const auto it = kept_.find(path);
    return it != kept_.end() && (it->second.sound || it->second.error);
}

void SoundBoard::decode(const QString &path, quint64 serial)
{
    QString reason;
    std::optional<DecodedAudio> decoded = AudioFileDecoder::decode(path, 48000, &reason);
    std::shared_ptr<const DecodedAudio> sound;
    if (decoded)
        sound = std::make_shared<const DecodedAudio>(std::move(*decoded));
    const QString error = sound ? QString() : cannotPlay(path, reason);
    bool waited = false;
    std::function<void(const QString &)> tell;
    {
        std::lock_guard guard(lock_);
        // If a file gets serial 1, is released and asked for again with serial 2, the decode for 1
        // finds 2 here and its result is thrown away.
        const auto it = kept_.find(path);
        // Released, or released and asked for again, meanwhile.
        if (it == kept_.end() || it->second.serial != serial)
            return;
        it->second.sound = sound;
        if (!sound)
            it->second.error = error;
        for (const Waiting &w : waiting_) {
            if (w.path != path)
                continue;
            waited = true;
            if (sound)
                voices_.push_back({sound, 0, w.volume});
        }
        std::erase_if(waiting_, [&path](const Waiting &w) { return w.path == path; });
        // Copied under the lock and called after it, so the handler may call back into the board
        // without a deadlock.
        tell = problems_;
    }
    // A failed prepare() that no play waited on stays quiet here; play() returns the kept error
    // until release() removes it.
    if (!sound && waited && tell)
        tell(error);
}

std::optional<QString> SoundBoard::play(const std::optional<QString> &path, double volume)
{
    if (!path || path->isEmpty())
        return std::nullopt;
    const float level = float(std::clamp(volume, 0.0, 1.0));
    bool known = true;
    {
        std::lock_guard guard(lock_);
        const auto it = kept_.find(*path);
        if (it != kept_.end() && it->second.error)
            return it->second.error;
        if (it != kept_.end() && it->second.sound)
            voices_.push_back({it->second.sound, 0, level});
        else
            waiting_.push_back({*path, level});
        known = it != kept_.end();
    }
    // Done after the lock is let go, because prepare() takes it. The play is already in waiting_,
    // so even a decode that ends at once finds it.
    if (!known)
        prepare(*path);
    startClock();
    return std::nullopt;
}

void SoundBoard::stopAll()
{
    std::lock_guard guard(lock_);
    voices_.clear();
    waiting_.clear();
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
        // open() returns an error text, so no value means the device is playing.
        if (!output_->open(device, [this](int n, float *l, float *r) { render(n, l, r); }))
            return;
        output_.reset();
    }
    // Every 10 ms, the frames real time has made due at 48 kHz; after a stall
    // (a suspended machine) it plays on from now, not catching up.
    steady_ = std::make_unique<SteadyTicker>(QStringLiteral("tavrixel.vinhetas"));
    steady_->start(std::chrono::milliseconds(10), std::chrono::milliseconds(10), [this, last = 0LL](long long slot) mutable {
        // Two slots since the last call give 960 frames; a jump of 500 is cut to 10 slots, 4800
        // frames, and last still moves to the current slot, so the rest is skipped.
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
            // A mono file gives both sides its single channel; with more than two channels, the
            // first and the last are used.
            const float *l = s.channels.front().data();
            const float *r = s.channels.back().data();
            // With 40 frames left and 480 asked for, 40 are added and this voice leaves the rest
            // untouched. position never passes frames(), so the subtraction cannot wrap.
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
    AudioRouter::shared().push(sourcekey::jingles(), {std::vector<float>(left, left + n), std::vector<float>(right, right + n)},
                               48000.0);
}

} // namespace tvx
