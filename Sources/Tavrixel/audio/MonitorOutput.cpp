/*
 * Queues the mixer's blocks and feeds them to the headphone device, which pulls through render()
 * on its own thread; one lock guards the queue for both sides. Playing waits until kPrime samples
 * are queued. From then on render() compares a time-averaged queue level with kPrime and reads
 * slightly faster or slower to hold it, cutting the queue when it is far too long. Running dry
 * gives silence and priming starts again.
 */
#include "audio/MonitorOutput.h"

#include "core/CallTrace.h"

#include <algorithm>

namespace tvx {

MonitorOutput::MonitorOutput(std::unique_ptr<HeadphoneSink> sink, MediaClock &clock)
    : sink_(std::move(sink)), clock_(clock)
{
}

// Adds queue length times elapsed time to `area_`, so that the area divided by the window's length
// is the mean level. Called with `lock_` held and before the queue changes: 2000 samples for 10
// ms, then 3000 for 10 ms, average 2500.
void MonitorOutput::integrate(double now)
{
    const double dt = now - lastEvent_;
    if (dt > 0)
        area_ += std::min(bufL_.size(), bufR_.size()) * dt;
    lastEvent_ = now;
}

MonitorOutput::~MonitorOutput() { stop(); }

void MonitorOutput::setVolume(double volume)
{
    std::lock_guard guard(lock_);
    volume_ = float(std::max(volume, 0.0));
}

double MonitorOutput::volume() const
{
    std::lock_guard guard(lock_);
    return volume_;
}

std::optional<QString> MonitorOutput::start(const std::optional<QString> &deviceID)
{
    stop();
    if (!deviceID)
        return std::nullopt;
    // Gone: the mixer stops feeding it; the choice stays until stop() so the owner can reopen it.
    const auto gone = [this] { running_.store(false); };
    if (auto error = sink_->open(*deviceID, [this](int n, float *l, float *r) { render(n, l, r); }, gone))
        return error;
    deviceID_ = deviceID;
    running_.store(true);
    return std::nullopt;
}

void MonitorOutput::stop()
{
    calltrace::note(QStringLiteral("monitorOutput.stop"));
    // Closed before `lock_` is taken: render() needs that lock, so waiting under it for the last
    // render call to end could hang. Once closed, nothing reads the queues that are cleared below.
    sink_->close();
    running_.store(false);
    deviceID_.reset();
    std::lock_guard guard(lock_);
    bufL_.clear();
    bufR_.clear();
    primed_ = false;
    pulled_ = false;
}

void MonitorOutput::push(const std::vector<float> &left, const std::vector<float> &right)
{
    if (!running_.load())
        return;
    const double now = clock_.now();
    std::lock_guard guard(lock_);
    integrate(now);
    bufL_.append(left.data(), int(left.size()));
    bufR_.append(right.data(), int(right.size()));
    const int count = bufL_.size();
    if (count > kMaxBuffered) {
        // Far behind: drop to the newest kPrime samples at once rather than
        // play late for ever.
        bufL_.keepNewest(kPrime);
        bufR_.keepNewest(kPrime);
    }
    if (!primed_ && bufL_.size() >= kPrime) {
        primed_ = true;
        level_ = kPrime;
        area_ = 0;
        windowStart_ = now;
    }
}

// What the mixer queued while the device was still opening, or in one
// block as it resumed after a gap, is only delay: cut, not steered away.
void MonitorOutput::cutToPrime(double now, int keep)
{
    pulled_ = true;
    bufL_.keepNewest(keep);
    bufR_.keepNewest(keep);
    drift_.reset();
    level_ = kPrime;
    area_ = 0;
    windowStart_ = now;
}

void MonitorOutput::render(int n, float *left, float *right)
{
    const double now = clock_.now();
    std::lock_guard guard(lock_);
    integrate(now);
    if (primed_ && !pulled_)
        cutToPrime(now);
    int avail = std::min(bufL_.size(), bufR_.size());
    int take = 0;
    int out = 0;
    double ratio = 1;
    if (primed_) {
        // Steered on the time-averaged level, followed over about 100 ms.
        if (now > windowStart_) {
            const double mean = area_ / (now - windowStart_);
            level_ += (mean - level_) * std::min(1.0, (now - windowStart_) / 0.1);
        }
        area_ = 0;
        windowStart_ = now;
        // What remains after this block must be too long as well as the average, so a queue that
        // has already shrunk is not cut on an old level. The extra n samples leave kPrime queued
        // once this block has played.
        if (level_ > kPrime + kBacklog && avail - n > kPrime + kBacklog) {
            cutToPrime(now, kPrime + n);
            avail = std::min(bufL_.size(), bufR_.size());
        }
        out = std::min(avail, n);
        // Within kBand of kPrime the ratio stays 1. Beyond it the correction grows from the band's
        // edge and is full another kBand further out: a level of kPrime + 1.5 * kBand gives 1 +
        // 0.5 * 0.0005 = 1.00025.
        if (level_ > kPrime + kBand)
            ratio = DriftReader::ratioFor(level_ - (kPrime + kBand), kBand);
        else if (level_ < kPrime - kBand)
            ratio = DriftReader::ratioFor(level_ - (kPrime - kBand), kBand);
        // Reading faster can reach past the last queued sample. At ratio 1 a block needs exactly
        // n, since the place between samples stays below 1.
        if (drift_.needed(n, ratio) > avail)
            ratio = 1;
    }
    const float g0 = appliedVolume_;
    // Spreads a volume change over the block to avoid a click: from 0.5 to 1.0 in 4 samples the
    // gains are 0.625, 0.75, 0.875 and 1.0.
    const float step = n > 0 ? (volume_ - g0) / float(n) : 0.0f;
    appliedVolume_ = volume_;
    const float *srcL = bufL_.data();
    const float *srcR = bufR_.data();
    if (out == n && n > 0) {
        if (!drift_.plain(ratio)) {
            stretchL_.resize(size_t(n));
            stretchR_.resize(size_t(n));
            drift_.read(srcL, avail, n, ratio, stretchL_.data());
            drift_.read(srcR, avail, n, ratio, stretchR_.data());
            srcL = stretchL_.data();
            srcR = stretchR_.data();
        }
        take = drift_.advance(n, ratio);
    } else {
        // A block that cannot be filled plays its remaining samples unstretched, and the place
        // between samples is forgotten because the queue runs dry here.
        take = out;
        drift_.reset();
    }
    for (int i = 0; i < out; ++i) {
        const float g = g0 + step * float(i + 1);
        left[i] = srcL[i] * g;
        right[i] = srcR[i] * g;
    }
    std::fill(left + out, left + std::max(n, out), 0.0f);
    std::fill(right + out, right + std::max(n, out), 0.0f);
    if (take >= 1) {
        bufL_.dropFront(take);
        bufR_.dropFront(take);
    }
    if (primed_ && out < n) {
        // Silent until the mixer has queued kPrime samples again.
        primed_ = false;
        pulled_ = false;
        ++underruns_;
    }
}

int MonitorOutput::queued() const
{
    std::lock_guard guard(lock_);
    return std::min(bufL_.size(), bufR_.size());
}

bool MonitorOutput::primed() const
{
    std::lock_guard guard(lock_);
    return primed_;
}

bool MonitorOutput::pulled() const
{
    std::lock_guard guard(lock_);
    return primed_ && pulled_;
}

int MonitorOutput::underruns() const
{
    std::lock_guard guard(lock_);
    return underruns_;
}

} // namespace tvx
