#pragma once

#include "DeckLinkBridge/DeckLinkDriver.h"
#include "DeckLinkBridge/SimulatedDeckLinkOutput.h"

#include <condition_variable>
#include <mutex>
#include <thread>

// A DeckLink device without hardware, for tests and demonstrations
// (TAVRIXEL_DECKLINK_SIMULATED=N gives N of them). Its input receives a
// moving test picture with a frame counter and a 1 kHz tone, in 1080i59.94
// until told otherwise, with format detection. Tests can change the signal,
// slow the delivery, freeze it and deliver frames one at a time.
namespace dlb {

class SimulatedInput;

class SimulatedDevice final : public Device {
public:
    explicit SimulatedDevice(std::string name);
    ~SimulatedDevice() override;

    std::string displayName() override { return name_; }
    std::shared_ptr<DeviceInput> input() override;
    bool supportsInputFormatDetection() override { return true; }
    // The playback side: internal and external keying, 720p50 to 2160p30.
    std::shared_ptr<DeviceOutput> output() override { return playback_->output(); }
    bool flag(FourCC attribute, bool *value) override { return playback_->flag(attribute, value); }
    std::shared_ptr<Keyer> keyer() override { return playback_->keyer(); }
    std::shared_ptr<Configuration> configuration() override { return playback_->configuration(); }
    std::shared_ptr<SimulatedOutput> simulatedOutput() const { return playback_->simulatedOutput(); }

    // The signal at the input: its mode, whether it is RGB 4:4:4, whether there is one.
    void setSignal(FourCC mode, bool rgb = false);
    void setSignalPresent(bool present);
    // Time between frames; 0 goes back to the mode's own rate.
    void setFrameIntervalMicroseconds(int us);
    // A frozen input delivers nothing until `step` or unfreezing.
    void setFrozen(bool frozen);
    // One frame now, on the caller's thread, as the driver thread would.
    void step();
    // Pictures of another size than the mode's (small pictures for stress tests); 0 restores.
    void setPictureSize(int width, int height);

    // The 4:2:2 picture the device sends as frame `number`.
    static std::vector<std::uint8_t> testPicture422(int width, int height, std::uint64_t number);
    static std::vector<std::uint8_t> testPictureBGRA(int width, int height, std::uint64_t number);

private:
    friend class SimulatedInput;
    void run();
    void deliver(std::unique_lock<std::mutex> &lock);
    void ensureThread();

    std::string name_;
    std::shared_ptr<SimulatedInput> input_;
    std::shared_ptr<SimulatedOutputDevice> playback_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::thread thread_;
    bool quit_ = false;
    FourCC signalMode_ = kModeHD1080i5994;
    bool signalRGB_ = false;
    bool signalPresent_ = true;
    bool notified_ = false; // the current signal's change was reported
    int intervalUs_ = 0;
    bool frozen_ = false;
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
    std::uint64_t frameNumber_ = 0;
    double audioCarry_ = 0;
    double tonePhase_ = 0;
};

class SimulatedDriver final : public Driver {
public:
    explicit SimulatedDriver(int count);
    std::vector<std::shared_ptr<Device>> devices() override { return devices_; }
    std::shared_ptr<SimulatedDevice> device(int i) const;

private:
    std::vector<std::shared_ptr<Device>> devices_;
};

} // namespace dlb
