#pragma once

#include "audio/DriftReader.h"
#include "audio/HeadphoneSink.h"
#include "core/MediaClock.h"
#include "audio/AudioMixer.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace tvx {

// The headphone output: plays what the mixer pushes after every pull (the
// programme, or the PFL sum) on one chosen output device. A short queue sits
// between the mixer's clock and the device's; the drift between the two is
// followed by reading the queue up to 0.05 % faster or slower, and volume
// changes glide over one device block.
class MonitorOutput final : public MixerMonitor {
public:
    static constexpr int kPrime = 1200;       // queued before playing starts or resumes (25 ms)
    static constexpr int kMaxBuffered = 6000; // above this the queue is cut back to kPrime
    static constexpr int kBand = 120;         // the average queue may stray this far from kPrime
    // An average queue this far above kPrime, still there after the pull, is
    // no drift (steering holds that within 2 × kBand) but what the mixer
    // queued while the device ran late and played silence: cut, as it would
    // be heard late for good, or steered away sharp.
    static constexpr int kBacklog = 480;

    explicit MonitorOutput(std::unique_ptr<HeadphoneSink> sink = HeadphoneSink::system(),
                           MediaClock &clock = MediaClock::system());
    ~MonitorOutput() override;

    // Linear; the next device block glides to it.
    void setVolume(double volume);
    double volume() const;

    // Plays on the output with that id (none: stops). An error text for the
    // operator, or none; every failure leaves the output stopped.
    std::optional<QString> start(const std::optional<QString> &deviceID);
    // Stops and empties the queue; safe when it does not run.
    void stop();
    std::optional<QString> deviceID() const { return deviceID_; }

    bool running() const override { return running_.load(); }
    void push(const std::vector<float> &left, const std::vector<float> &right) override;

    // The device's pull: fills `frames` samples of each side.
    void render(int frames, float *left, float *right);

    int queued() const;
    bool primed() const;
    // The device has taken a block from the primed queue: what the mixer
    // pushes now is heard, nothing queued before is cut any more.
    bool pulled() const;
    int underruns() const;

private:
    std::unique_ptr<HeadphoneSink> sink_;
    std::atomic<bool> running_{false};
    std::optional<QString> deviceID_;

    mutable std::mutex lock_;
    SampleFifo bufL_, bufR_;
    bool primed_ = false;
    bool pulled_ = false;  // the device has pulled since the queue last primed
    float volume_ = 1.0f;
    float appliedVolume_ = 1.0f;
    // The queue's level averaged over time: the device and the mixer each
    // see it at a different point of the other's cycle, so neither view alone
    // says where it stands.
    void integrate(double now);
    void cutToPrime(double now, int keep = kPrime);
    MediaClock &clock_;
    double level_ = kPrime;
    double area_ = 0;       // queue × seconds since windowStart_
    double lastEvent_ = 0;  // when the queue last changed
    double windowStart_ = 0;
    int underruns_ = 0;
    DriftReader drift_;
    std::vector<float> stretchL_, stretchR_;
};

} // namespace tvx
