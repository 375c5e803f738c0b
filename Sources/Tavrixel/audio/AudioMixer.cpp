/*
 * Mixes audio from several devices into one stereo programme at 48 kHz. Devices push blocks at
 * their own pace into a pair of queues per strip, and pull takes equal blocks out, sums the strips
 * and runs the sum through master gain, limiter and soft clip. A strip stays silent until its
 * queue has reached a target level, and is then read slightly faster or slower to stay near it.
 * Configuration, pushes, pulls and meter reads share the strips under lock_; level changes only
 * set goals, which the next pull glides towards.
 */
#include "audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace tvx {

// --- SampleFifo -------------------------------------------------------------

void SampleFifo::append(const float *s, int n)
{
    buf_.insert(buf_.end(), s, s + n);
}

// The 1.4142 makes up for the constant-power pan: a centred strip has a factor of about 0.7071 on
// each side and so comes out at unity, while a strip panned fully to one side gets 1.4142 there.
void SampleFifo::appendScaled(const float *s, int n, float factor)
{
    const size_t at = buf_.size();
    buf_.resize(at + size_t(n));
    float *d = buf_.data() + at;
    for (int i = 0; i < n; ++i)
        d[i] = (factor * s[i]) * 1.4142f;
}

void SampleFifo::prependZeros(int n)
{
    // Samples already dropped still occupy the space before head_, so silence that fits there is
    // written in place without moving the live part.
    if (size_t(n) <= head_) {
        head_ -= size_t(n);
        std::fill_n(buf_.begin() + std::ptrdiff_t(head_), n, 0.0f);
    } else {
        buf_.insert(buf_.begin() + std::ptrdiff_t(head_), size_t(n), 0.0f);
    }
}

void SampleFifo::dropFront(int n)
{
    head_ += size_t(std::min(n, size()));
    // Compact once the dead front outweighs the live part, so memory stays bounded
    // and the cost is spread thin.
    if (head_ > 4096 && head_ > buf_.size() / 2) {
        // With 5000 dead samples in a buffer of 9000, the 4000 live ones move to the front. This
        // moves the data, so pointers into the queue end here.
        buf_.erase(buf_.begin(), buf_.begin() + std::ptrdiff_t(head_));
        head_ = 0;
    }
}

void SampleFifo::clear()
{
    buf_.clear();
    head_ = 0;
}

// --- AudioMixer -------------------------------------------------------------

namespace {

// Held to the faders' +12 dB at most; a value that is not a number silences
// its own stage rather than turning the whole mix into NaN.
float dbToGain(double db)
{
    if (std::isnan(db))
        return 0.0f;
    // 0 dB gives 1, -20 dB gives 0.1, and minus infinity gives exactly 0.
    return float(std::pow(10.0, std::min(db, AudioMixer::kMaxDB) / 20.0));
}

double panOf(const AudioChannel &ch)
{
    return std::isnan(ch.pan) ? 0.0 : std::clamp(ch.pan, -1.0, 1.0);
}

// The largest magnitude, with eight running maxima instead of one long chain.
float peakOf(const float *v, int n)
{
    float m[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k) {
            const float a = std::fabs(v[i + k]);
            m[k] = a > m[k] ? a : m[k];
        }
    // The rest that does not fill a group of eight: of 19 samples, 16 go through the loop above
    // and 3 through this one.
    for (; i < n; ++i)
        m[0] = std::max(m[0], std::fabs(v[i]));
    return std::max({m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7]});
}

// Left and right gains of a stereo strip's balance; a mono strip is panned as it is queued.
std::pair<float, float> balance(const AudioChannel &ch)
{
    if (!ch.stereo)
        return {1.0f, 1.0f};
    const float p = float(panOf(ch));
    // Only the side away from the pan is lowered: 0.25 gives 0.75 and 1, -0.5 gives 1 and 0.5.
    return p > 0 ? std::pair{1 - p, 1.0f} : std::pair{1.0f, 1 + p};
}

// 48 samples make a millisecond, so 20 ms is 960. Negative delays count as 0, and anything from
// one second up is held at 48000.
int delaySamplesFor(double delayMs)
{
    if (std::isnan(delayMs))
        return 0;
    return int(delayMs < 1000 ? std::max(delayMs, 0.0) * 48 : 48000.0);
}

} // namespace

void AudioMixer::setMonitor(MixerMonitor *monitor)
{
    // Takes no lock, so a pull already under way may still use the previous monitor, which has to
    // outlive that pull.
    monitor_.store(monitor);
}

// Builds the new set of strips beside the old one and swaps it in at the end. A strip whose id is
// still present keeps its queues, meters and applied gains, so a fader move does not interrupt the
// sound; strips missing from the list vanish with their queued audio.
void AudioMixer::configure(const std::vector<AudioChannel> &channels, double masterDB, bool masterMuted,
                           bool limiterOn, double limiterCeilingDB)
{
    std::lock_guard guard(lock_);
    QHash<QUuid, Strip> next;
    std::vector<QUuid> order;
    for (const AudioChannel &ch : channels) {
        Strip strip;
        auto existing = strips_.find(ch.id);
        const bool fresh = existing == strips_.end();
        if (!fresh) {
            strip = std::move(existing.value());
            if (strip.config.deviceID != ch.deviceID || strip.config.firstChannel != ch.firstChannel
                || strip.config.stereo != ch.stereo) {
                // Samples queued from another source or in another layout must not be heard under
                // the new settings. The strip goes silent until its queues fill again.
                strip.fifoL.clear();
                strip.fifoR.clear();
                strip.primed = false;
                strip.lastBlock = strip.burst = 0;
            }
        }
        strip.config = ch;
        strip.gain = ch.muted ? 0.0f : dbToGain(ch.gainDB);
        if (fresh) {
            // A new strip starts at its own level, not with a glide from unity.
            strip.appliedGain = strip.gain;
            std::tie(strip.appliedLeft, strip.appliedRight) = balance(ch);
        }
        const int d = delaySamplesFor(ch.delayMs);
        if (d > strip.delaySamples) {
            // A longer delay takes effect at once as inserted silence: going from 20 to 30 ms adds
            // 1440 - 960 = 480 zeros to both sides.
            strip.fifoL.prependZeros(d - strip.delaySamples);
            strip.fifoR.prependZeros(d - strip.delaySamples);
        } else if (d < strip.delaySamples) {
            // Limited to what both queues hold, so that left and right lose the same number of
            // samples and stay aligned.
            const int cut = std::min({strip.delaySamples - d, strip.fifoL.size(), strip.fifoR.size()});
            strip.fifoL.dropFront(cut);
            strip.fifoR.dropFront(cut);
        }
        strip.delaySamples = d;
        next.insert(ch.id, std::move(strip));
        order.push_back(ch.id);
    }
    strips_ = std::move(next);
    order_ = std::move(order);
    masterGain_ = masterMuted ? 0.0f : dbToGain(masterDB);
    masterMuted_ = masterMuted;
    limiterOn_ = limiterOn;
    // The ceiling is held between -12 dB and 0 dB. Zero, positive values and NaN all give 1.
    ceiling_ = limiterCeilingDB < 0 ? dbToGain(std::max(limiterCeilingDB, -12.0)) : 1.0f;
}

// Hands one block from a device to every strip that listens to it. Each strip has its own queues,
// so several strips may use the same channels with different delays.
void AudioMixer::push(const QString &deviceKey, const std::vector<std::vector<float>> &channels)
{
    if (channels.empty() || channels.front().empty())
        return;
    std::lock_guard guard(lock_);
    for (const QUuid &id : order_) {
        auto it = strips_.find(id);
        if (it == strips_.end() || it->config.deviceID != deviceKey)
            continue;
        Strip &s = it.value();
        // firstChannel counts from 1; 0 and below fall back to the first channel. A strip pointing
        // past the channels delivered gets nothing from this block.
        const qint64 idx = std::max<qint64>(s.config.firstChannel - 1, 0);
        if (idx >= qint64(channels.size()))
            continue;
        const std::vector<float> &first = channels[size_t(idx)];
        if (s.config.stereo) {
            // A stereo strip on the last channel plays that channel on both sides.
            const std::vector<float> &second = size_t(idx) + 1 < channels.size() ? channels[size_t(idx) + 1] : first;
            s.fifoL.append(first.data(), int(first.size()));
            s.fifoR.append(second.data(), int(second.size()));
        } else {
            // Constant-power pan, applied as the samples are queued.
            const float p = float(panOf(s.config));
            // Maps -1 to 1 onto a quarter circle: full left is angle 0, with cosine 1 and sine 0,
            // and the centre is 45 degrees, with equal gains.
            const float theta = (p + 1.0f) * 3.1415925f * 0.25f;
            s.fifoL.appendScaled(first.data(), int(first.size()), std::cos(theta));
            s.fifoR.appendScaled(first.data(), int(first.size()), std::sin(theta));
        }
        const int block = int(first.size());
        // The smaller of the last two blocks counts, so a single long block among short ones does
        // not raise the target; two in a row do.
        s.burst = std::min(block, s.lastBlock) > kPrime ? std::min(block, s.lastBlock) : 0;
        s.lastBlock = block;
        const int target = s.delaySamples + kPrime + s.burst;
        // A strip that has run far ahead jumps back to its target level rather
        // than drifting into ever larger latency.
        if (s.fifoL.size() > target + kSlack) {
            s.fifoL.keepNewest(target);
            s.fifoR.keepNewest(target);
        }
        // A whole long block in hand starts at once behind the usual margin of
        // silence, instead of waiting for the next block and being trimmed.
        if (!s.primed && s.burst > 0 && s.fifoL.size() < target) {
            s.fifoL.prependZeros(target - s.fifoL.size());
            s.fifoR.prependZeros(target - s.fifoR.size());
        }
        if (!s.primed && s.fifoL.size() >= target) {
            s.primed = true;
            // Tells mixStrip that the next pull is the first since priming, when the surplus is
            // trimmed.
            s.pulled = false;
        }
    }
}

// Adds one strip to the mix: picks a reading speed from the queue level, applies gain and balance,
// and removes what was read. Expects lock_ held and the scratch buffers grown to at least n
// samples, which pull sees to.
void AudioMixer::mixStrip(Strip &s, int n, bool pfl, AudioBlock &out, AudioBlock &pflOut)
{
    // The meter falls by 15 percent per pull unless a louder sample lifts it again.
    float peakL = s.peak.l * 0.85f;
    float peakR = s.peak.r * 0.85f;
    if (s.primed) {
        const int target = s.delaySamples + kPrime;
        // What came in one go as the strip primed (a late source catching up
        // after a gap) is only delay: this pull and the target are kept.
        if (!std::exchange(s.pulled, true)) {
            s.fifoL.keepNewest(target + s.burst + n);
            s.fifoR.keepNewest(target + s.burst + n);
            s.drift.reset();
        }
        const int avail = std::min(s.fifoL.size(), s.fifoR.size());
        // Long blocks swing the queue by a whole block between pushes: the
        // band reaches that much higher, so the pitch is left alone.
        const int high = target + s.burst + 960;
        // Between low and high the speed stays at 1. With a target of 2000 and no burst the band
        // runs from 1040 to 2960, so 3200 queued samples are 240 over and call for a correction.
        const int low = target - 960;
        double ratio = 1;
        if (avail > high)
            ratio = DriftReader::ratioFor(avail - high, 960);
        else if (avail < low)
            ratio = DriftReader::ratioFor(avail - low, 960);
        // A correction that would need more samples than are queued is dropped for this block.
        if (s.drift.needed(n, ratio) > avail)
            ratio = 1;
        const int count = std::min(avail, n);
        const float *srcL = s.fifoL.data();
        const float *srcR = s.fifoR.data();
        int take = count;
        // Only a full block may be stretched. Both sides are read at the same ratio before the one
        // shared drift state advances, which also tells how many samples were used up.
        if (count == n) {
            if (!s.drift.plain(ratio)) {
                s.drift.read(srcL, avail, n, ratio, stretchL_.data());
                s.drift.read(srcR, avail, n, ratio, stretchR_.data());
                srcL = stretchL_.data();
                srcR = stretchR_.data();
            }
            take = s.drift.advance(n, ratio);
        } else {
            // The queue ran short: the remaining samples are played unstretched and the rest of
            // the block stays silent.
            s.drift.reset();
        }
        const float g0 = s.appliedGain;
        float step = 0;
        const auto [lG, rG] = balance(s.config);
        // Gain, mute and balance changes glide over this block: a step in the
        // level would be heard as a click.
        const float l0 = s.appliedLeft;
        const float r0 = s.appliedRight;
        float stepL = 0, stepR = 0;
        // An empty queue would divide by zero here; the applied values then stay put and the glide
        // waits for the next samples.
        if (count > 0) {
            step = (s.gain - g0) / float(count);
            stepL = (lG - l0) / float(count);
            stepR = (rG - r0) / float(count);
            s.appliedGain = s.gain;
            s.appliedLeft = lG;
            s.appliedRight = rG;
        }
        // Separate simple passes: each vectorises, and the peaks do not chain every sample.
        float *vL = scratchL_.data();
        float *vR = scratchR_.data();
        const bool steady = stepL == 0 && stepR == 0;
        for (int i = 0; i < count; ++i) {
            // i + 1 makes the last sample land on the goal: from 1 to 0 over 480 samples the step
            // is -1/480, and sample 479 gets 0.
            const float g = g0 + step * float(i + 1);
            vL[i] = (steady ? lG : l0 + stepL * float(i + 1)) * (g * srcL[i]);
            vR[i] = (steady ? rG : r0 + stepR * float(i + 1)) * (g * srcR[i]);
        }
        float *oL = out.left.data();
        float *oR = out.right.data();
        for (int i = 0; i < count; ++i) {
            oL[i] += vL[i];
            oR[i] += vR[i];
        }
        peakL = std::max(peakL, peakOf(vL, count));
        peakR = std::max(peakR, peakOf(vR, count));
        // Pre-fader: neither gain nor mute applies, so a muted strip can be heard.
        if (pfl && s.config.pfl) {
            for (int i = 0; i < count; ++i) {
                pflOut.left[size_t(i)] += (steady ? lG : l0 + stepL * float(i + 1)) * srcL[i];
                pflOut.right[size_t(i)] += (steady ? rG : r0 + stepR * float(i + 1)) * srcR[i];
            }
        }
        // Removed only now, since srcL and srcR may point straight into the queues and dropFront
        // can move their data.
        if (take > 0) {
            s.fifoL.dropFront(take);
            s.fifoR.dropFront(take);
        }
        if (count < n)
            s.primed = false; // silent until refilled to its target
    }
    // The cap keeps an extreme peak from holding the meter up for long while it decays.
    s.peak = {std::min(peakL, 1.5f), std::min(peakR, 1.5f)};
}

// Leaves levels up to 0.9 untouched and bends the rest towards 1 without a jump: 1.0 becomes 0.9 +
// 0.1 / 2 = 0.95, and 2.0 becomes about 0.992.
float AudioMixer::softClip(float x)
{
    const float a = std::fabs(x);
    if (a <= 0.9f)
        return x;
    const float y = std::min(0.9f + (a - 0.9f) / ((a - 0.9f) * 10.0f + 1.0f), 1.0f);
    return x < 0 ? -y : y;
}

// Works in place on the finished sum, in a fixed order: master gain, limiter, soft clip, meter.
// The meter therefore shows what leaves the mixer.
void AudioMixer::masterStage(AudioBlock &out)
{
    const int n = int(out.left.size());
    float peakL = masterPeak_.l * 0.85f;
    float peakR = masterPeak_.r * 0.85f;
    // With no samples to glide over, the master gain jumps to its goal, which also avoids dividing
    // by zero.
    if (n == 0) {
        appliedMaster_ = masterGain_;
        masterPeak_ = {peakL, peakR};
        return;
    }
    const float g0 = appliedMaster_;
    const float step = (masterGain_ - g0) / float(n);
    appliedMaster_ = masterGain_;
    for (int i = 0; i < n; ++i) {
        const float g = g0 + step * float(i + 1);
        float l = g * out.left[size_t(i)];
        float r = g * out.right[size_t(i)];
        // A sum that overflowed is silence: the limiter would make it NaN
        // (infinity times a gain of zero) and hold the programme down.
        l = std::isfinite(l) ? l : 0.0f;
        r = std::isfinite(r) ? r : 0.0f;
        if (limiterOn_) {
            // One gain for both sides; instant attack, exponential release.
            const float pk = std::max(std::fabs(l), std::fabs(r));
            // With a ceiling of 0.5 and a peak of 1.0 the wanted gain is 0.5, and it applies from
            // this very sample.
            const float wanted = pk > ceiling_ ? ceiling_ / pk : 1.0f;
            const float released = 1.0f - (1.0f - limGain_) * kRelease;
            // On release the gain never climbs past what the current sample allows, so the ceiling
            // holds during recovery too.
            limGain_ = wanted < limGain_ ? wanted : std::min(released, wanted);
            l *= limGain_;
            r *= limGain_;
            minLimGain_ = std::min(minLimGain_, limGain_);
        }
        l = softClip(l);
        r = softClip(r);
        out.left[size_t(i)] = l;
        out.right[size_t(i)] = r;
        peakL = std::max(peakL, std::fabs(l));
        peakR = std::max(peakR, std::fabs(r));
    }
    masterPeak_ = {peakL, peakR};
}

// Cuts each strip back to its normal target, discarding the oldest samples, so the delay a strip
// is meant to have remains.
void AudioMixer::dropBacklog()
{
    std::lock_guard guard(lock_);
    for (Strip &s : strips_) {
        s.fifoL.keepNewest(s.delaySamples + kPrime + s.burst);
        s.fifoR.keepNewest(s.delaySamples + kPrime + s.burst);
    }
}

// Returns exactly as many samples per side as asked, with silence where strips have nothing; a
// negative count gives an empty block.
AudioBlock AudioMixer::pull(int frames)
{
    const int n = std::max(frames, 0);
    AudioBlock out{std::vector<float>(size_t(n), 0.0f), std::vector<float>(size_t(n), 0.0f)};
    AudioBlock pflOut;
    // Read once, so that a setMonitor during this call cannot swap the pointer between the check
    // and the push.
    MixerMonitor *monitor = monitor_.load();
    const bool monitorRunning = monitor && monitor->running();
    std::lock_guard guard(lock_);
    bool pfl = false;
    if (monitorRunning)
        for (const QUuid &id : order_) {
            auto it = strips_.constFind(id);
            if (it != strips_.constEnd() && it->config.pfl) {
                pfl = true;
                break;
            }
        }
    if (pfl)
        pflOut = {std::vector<float>(size_t(n), 0.0f), std::vector<float>(size_t(n), 0.0f)};

    // Grown before mixing because mixStrip writes up to n samples into them. They never shrink, so
    // blocks of a steady size allocate them only once.
    for (std::vector<float> *scratch : {&scratchL_, &scratchR_, &stretchL_, &stretchR_})
        if (scratch->size() < size_t(n))
            scratch->resize(size_t(n));
    for (const QUuid &id : order_) {
        auto it = strips_.find(id);
        if (it != strips_.end())
            mixStrip(it.value(), n, pfl, out, pflOut);
    }
    masterStage(out);
    // While a configured strip has pfl set, the monitor hears only those strips, without master
    // gain or limiter; otherwise it hears the finished programme. lock_ is still held, so a slow
    // monitor holds up pushes and configuration.
    if (monitorRunning)
        monitor->push(pfl ? pflOut.left : out.left, pfl ? pflOut.right : out.right);
    return out;
}

// A snapshot that resets nothing: peaks decay in pull, not by being read.
AudioMixer::Meters AudioMixer::meters() const
{
    std::lock_guard guard(lock_);
    Meters m;
    for (auto it = strips_.constBegin(); it != strips_.constEnd(); ++it)
        m.channels.insert(it.key(), it->peak);
    m.master = masterPeak_;
    return m;
}

QHash<QUuid, double> AudioMixer::queueMs() const
{
    std::lock_guard guard(lock_);
    QHash<QUuid, double> q;
    // The shorter side counts, as in mixStrip: 960 samples are 20 ms.
    for (auto it = strips_.constBegin(); it != strips_.constEnd(); ++it)
        q.insert(it.key(), std::min(it->fifoL.size(), it->fifoR.size()) / 48.0);
    return q;
}

void AudioMixer::setLiveGain(const QUuid &id, double db)
{
    std::lock_guard guard(lock_);
    auto it = strips_.find(id);
    if (it == strips_.end())
        return;
    // The level is stored even for a muted strip, whose gain stays 0. An unknown id is ignored.
    it->config.gainDB = db;
    it->gain = it->config.muted ? 0.0f : dbToGain(db);
}

// A stereo strip glides to the new balance at its next pull. A mono strip is panned in push, so
// samples already queued keep the old position.
void AudioMixer::setLivePan(const QUuid &id, double pan)
{
    std::lock_guard guard(lock_);
    auto it = strips_.find(id);
    if (it != strips_.end())
        it->config.pan = pan;
}

void AudioMixer::setLiveMasterGain(double db)
{
    std::lock_guard guard(lock_);
    // A muted master stays at 0.
    masterGain_ = masterMuted_ ? 0.0f : dbToGain(db);
}

float AudioMixer::takeMinLimiterGain()
{
    std::lock_guard guard(lock_);
    const float lowest = minLimGain_;
    // Restarts from the present gain rather than 1, so a reduction that is still releasing also
    // counts in the next reading.
    minLimGain_ = limGain_;
    return lowest;
}

std::vector<float> AudioMixer::resample(const float *s, int m, int n)
{
    std::vector<float> out(size_t(std::max(n, 0)), 0.0f);
    resampleInto(s, m, n, out.data());
    return out;
}

// Stretches m samples to n by straight lines between neighbours, keeping both end points. out must
// have room for n samples.
void AudioMixer::resampleInto(const float *s, int m, int n, float *out)
{
    if (n >= 2 && m >= 2 && m != n) {
        // For 3 samples into 5 the ratio is 2 / 4 = 0.5: output 1 lies halfway between inputs 0
        // and 1, and output 4 is input 2.
        const double ratio = double(m - 1) / double(n - 1);
        for (int i = 0; i < n; ++i) {
            const double pos = ratio * i;
            const int i0 = int(pos);
            // At the last output i0 can already be the last input, so its neighbour is held inside
            // the array.
            const int i1 = std::min(m - 1, i0 + 1);
            out[i] = s[i0] + (s[i1] - s[i0]) * float(pos - i0);
        }
    } else {
        // Equal lengths are copied, and lengths too short to interpolate are copied and padded: 1
        // sample into 4 gives that sample and three zeros.
        const int kept = std::max(0, std::min(m, n));
        std::copy_n(s, kept, out);
        std::fill(out + kept, out + std::max(n, kept), 0.0f);
    }
}

} // namespace tvx
