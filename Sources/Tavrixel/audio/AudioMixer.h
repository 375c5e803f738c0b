#pragma once

#include "audio/DriftReader.h"
#include "audio/MeterLevel.h"
#include "core/StreamSettings.h"

#include <QHash>
#include <QUuid>

#include <atomic>
#include <mutex>
#include <vector>

// The one meeting point of all audio: every source pushes planar 48 kHz float
// blocks under its source key, each configured channel becomes a strip with
// its own jitter buffer, and the audio tick pulls the programme mix. Drift
// between a source's clock and the engine's is followed by reading a strip's
// buffer up to 0.05 % faster or slower; what a late source hands over at once
// is cut back to the strip's level instead.
namespace tvx {

// The headphone output the mixer feeds (the programme, or the PFL sum).
class MixerMonitor {
public:
    virtual ~MixerMonitor() = default;
    // Whether the output is open; asked before the mixer takes its lock.
    virtual bool running() const = 0;
    // Called with the mixer's lock held: the output must not call back into the mixer.
    virtual void push(const std::vector<float> &left, const std::vector<float> &right) = 0;
};

struct AudioBlock {
    std::vector<float> left;
    std::vector<float> right;
};

// A queue of samples, oldest first, that drops from the front without shifting.
class SampleFifo {
public:
    int size() const { return int(buf_.size() - head_); }
    const float *data() const { return buf_.data() + head_; }
    void append(const float *s, int n);
    void appendScaled(const float *s, int n, float factor);
    void prependZeros(int n);
    void dropFront(int n);
    // Drops from the front down to the newest `n`.
    void keepNewest(int n)
    {
        if (size() > n)
            dropFront(size() - n);
    }
    void clear();

private:
    std::vector<float> buf_;
    size_t head_ = 0;
};

class AudioMixer final {
public:
    static constexpr int kPrime = 2048;   // jitter-buffer target, samples
    static constexpr int kSlack = 9600;   // allowed above prime + delay before trimming
    static constexpr float kRelease = 0.9998611f; // e^(-1/7200): 150 ms at 48 kHz
    static constexpr double kMinDB = -60.0;       // the faders' range
    static constexpr double kMaxDB = 12.0;

    struct Strip {
        AudioChannel config;
        float gain = 1.0f;
        float appliedGain = 1.0f;
        // Balance gains reached at the end of the last block (start of the next ramp).
        float appliedLeft = 1.0f;
        float appliedRight = 1.0f;
        SampleFifo fifoL;
        SampleFifo fifoR;
        bool primed = false;
        bool pulled = false;  // pulled since it last primed
        DriftReader drift;
        MeterLevel peak;
        int delaySamples = 0;
        // A source that hands over more than `kPrime` at every push (a sound
        // server's fixed-latency source posts seconds at once) is held a
        // whole block deeper: `burst` is the smaller of its last two blocks,
        // 0 for a source of short blocks or one long catch-up.
        int lastBlock = 0;
        int burst = 0;
    };

    struct Meters {
        QHash<QUuid, MeterLevel> channels;
        MeterLevel master;
    };

    AudioMixer() = default;
    AudioMixer(const AudioMixer &) = delete;
    AudioMixer &operator=(const AudioMixer &) = delete;

    // The headphone output; set once at start-up, it must outlive the mixer.
    void setMonitor(MixerMonitor *monitor);

    void configure(const std::vector<AudioChannel> &channels, double masterDB, bool masterMuted,
                   bool limiterOn, double limiterCeilingDB);
    void push(const QString &deviceKey, const std::vector<std::vector<float>> &channels);
    AudioBlock pull(int frames);
    // Before the first pull after a pause: every strip keeps only its
    // target. What queued while nobody pulled would otherwise be played late.
    void dropBacklog();

    Meters meters() const;
    QHash<QUuid, double> queueMs() const;
    void setLiveGain(const QUuid &id, double db);
    // While a pan knob or the master fader is dragged; committed edits go through configure.
    void setLivePan(const QUuid &id, double pan);
    void setLiveMasterGain(double db);
    // The lowest limiter gain since the last call, for the gain-reduction meter.
    float takeMinLimiterGain();

    static std::vector<float> resample(const float *samples, int m, int n);
    static std::vector<float> resample(const std::vector<float> &samples, int m, int n)
    {
        return resample(samples.data(), m, n);
    }

    // The same into `out`, which holds n values.
    static void resampleInto(const float *samples, int m, int n, float *out);

    // Soft knee above 0.9, never past 1.0.
    static float softClip(float x);

private:
    void mixStrip(Strip &strip, int n, bool pfl, AudioBlock &out, AudioBlock &pflOut);
    void masterStage(AudioBlock &out);

    mutable std::mutex lock_;
    QHash<QUuid, Strip> strips_;
    std::vector<QUuid> order_;
    float masterGain_ = 1.0f;
    float appliedMaster_ = 1.0f;
    bool masterMuted_ = false;
    MeterLevel masterPeak_;
    bool limiterOn_ = true;
    float ceiling_ = 0.89f;
    float limGain_ = 1.0f;
    float minLimGain_ = 1.0f;
    std::atomic<MixerMonitor *> monitor_{nullptr};
    // Working buffers of `pull`, kept so mixing allocates nothing per strip.
    std::vector<float> scratchL_, scratchR_, stretchL_, stretchR_;
};

} // namespace tvx
