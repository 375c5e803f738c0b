#pragma once

#include "DeckLinkBridge/DeckLinkOutputDriver.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// A DeckLink-style driver without hardware: devices described by a table, and
// outputs that run on a real clock of their own. Each output completes frames
// at its mode's rate from its own thread, calling back on that thread, and
// keeps a copy of the last fill and key it put on the wire.
namespace dlb {

class SimulatedOutput;
struct FaultBox;

class SimulatedOutputDriver final : public Driver {
public:
    struct Mode {
        OutputMode mode;
        bool bgra = true;        // takes 32-bit BGRA frames
        bool bgraKeying = true;  // ... also with a key
        bool yuv = true;         // takes 8-bit 4:2:2 frames
    };
    // Causes of failure a test can set on a device.
    struct Faults {
        bool outputGone = false;  // the output can no longer be had
        bool supportQueryFails = false;
        bool callbackRefused = false;
        bool enableRefused = false;
        bool keyerMissing = false;
        bool keyerRefuses = false;
        int framesBeforeCreateFails = -1;  // -1: never fails
        bool playbackRefused = false;
        int scheduleDelayMs = 0;  // each schedule call takes this long
    };
    struct DeviceSetup {
        std::string displayName;
        std::string modelName;
        bool hasOutput = true;
        bool internalKey = false;
        bool externalKey = false;
        std::vector<Mode> modes;
        Faults faults;
    };

    explicit SimulatedOutputDriver(std::vector<DeviceSetup> setups);
    ~SimulatedOutputDriver() override;

    // Two devices: one with internal and external keying and the usual HD and
    // UHD modes (720p50 to 2160p30, keying up to UHD 30p), and one without a
    // keyer whose UHD 50/60p modes take only 4:2:2.
    static std::vector<DeviceSetup> standardDevices();
    static Mode mode(const char (&id)[5], const std::string &name, int width, int height, std::int64_t duration,
                     std::int64_t scale, bool interlaced);

    std::vector<std::shared_ptr<Device>> devices() override;

    // The output of the device at `index` of the table.
    std::shared_ptr<SimulatedOutput> output(size_t index) const;
    // Faults of a device from now on.
    void setFaults(size_t index, const Faults &faults);

private:
    struct Entry;
    std::vector<std::shared_ptr<Entry>> entries_;
};

// The faults of one device, shared with its output.
struct FaultBox {
    SimulatedOutputDriver::Faults get() const
    {
        std::lock_guard guard(lock);
        return faults;
    }
    mutable std::mutex lock;
    SimulatedOutputDriver::Faults faults;
};

// A device with only the playback side, as a table describes it; also the
// playback side of the simulated capture devices.
class SimulatedOutputDevice final : public Device {
public:
    SimulatedOutputDevice(const SimulatedOutputDriver::DeviceSetup &setup, std::shared_ptr<SimulatedOutput> output,
                          std::shared_ptr<FaultBox> faults);
    static std::shared_ptr<SimulatedOutputDevice> make(const SimulatedOutputDriver::DeviceSetup &setup);

    std::string displayName() override { return setup_.displayName; }
    std::string modelName() override { return setup_.modelName; }
    std::shared_ptr<DeviceInput> input() override { return nullptr; }
    bool supportsInputFormatDetection() override { return false; }
    bool flag(FourCC attribute, bool *value) override;
    std::shared_ptr<DeviceOutput> output() override;
    std::shared_ptr<Keyer> keyer() override;
    std::shared_ptr<Configuration> configuration() override;

    std::shared_ptr<SimulatedOutput> simulatedOutput() const { return output_; }

private:
    SimulatedOutputDriver::DeviceSetup setup_;
    std::shared_ptr<SimulatedOutput> output_;
    std::shared_ptr<FaultBox> faults_;
};

// What the output put on the wire last.
struct WirePicture {
    std::vector<std::uint8_t> fill;  // as scheduled: BGRA or 4:2:2
    std::vector<std::uint8_t> key;   // BGRA grey from the fill's alpha; empty without a keyer
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    FourCC pixelFormat = 0;
    std::uint64_t serial = 0;  // counts the pictures shown
};

class SimulatedOutput final : public DeviceOutput {
public:
    SimulatedOutput(std::vector<SimulatedOutputDriver::Mode> modes, std::shared_ptr<const FaultBox> faults);
    ~SimulatedOutput() override;

    std::vector<OutputMode> displayModes() override;
    bool doesSupportVideoMode(FourCC mode, FourCC pixelFormat, bool keying, bool *supported) override;
    bool setScheduledFrameCompletionCallback(std::shared_ptr<OutputCallback> callback) override;
    bool enableVideoOutput(FourCC mode) override;
    void disableVideoOutput() override;
    std::shared_ptr<VideoFrame> createVideoFrame(int width, int height, int rowBytes, FourCC pixelFormat) override;
    bool scheduleVideoFrame(const std::shared_ptr<VideoFrame> &frame, std::int64_t displayTime, std::int64_t duration,
                            std::int64_t timeScale) override;
    bool startScheduledPlayback(std::int64_t startTime, std::int64_t timeScale, double speed) override;
    void stopScheduledPlayback() override;
    std::uint32_t bufferedVideoFrameCount() override;

    // --- what a test reads back ------------------------------------------
    WirePicture lastPicture() const;
    std::uint64_t shownFrames() const;  // ticks that put a new frame on the wire
    bool playing() const;
    bool videoEnabled() const;
    bool keyerOn() const;
    bool keyerExternal() const;
    std::optional<bool> sdi444() const;  // the 4:4:4 setting, when it was set
    int framesAlive() const;             // frames made and not yet freed
    int schedulesInFlight() const;       // schedule calls not yet returned
    // Called on the clock thread with each frame as it goes on the wire, and
    // the time it was scheduled for (seconds).
    void setOnShow(std::function<void(VideoFrame &frame, double displayTime)> onShow);
    // Before each frame the clock waits until `ahead` frames are scheduled,
    // as for a host that is never late however busy its machine; 0 (at
    // first) runs on the clock alone.
    void setPaced(int ahead) { paced_ = ahead; }

    // Set by the device.
    void setKeyer(bool on, bool external);
    void setSdi444(bool value);

private:
    struct Scheduled {
        std::shared_ptr<VideoFrame> frame;
        std::int64_t time = 0;
        bool shownLate = false;
    };
    void run();
    void tick(std::int64_t now);
    void capture(VideoFrame &frame) const;

    std::vector<SimulatedOutputDriver::Mode> modes_;
    std::shared_ptr<const FaultBox> faults_;

    mutable std::mutex lock_;
    std::shared_ptr<OutputCallback> callback_;
    std::vector<Scheduled> queue_;  // scheduled, not shown yet
    std::optional<Scheduled> onWire_;
    std::optional<OutputMode> enabled_;
    std::int64_t timeScale_ = 30000;
    bool playing_ = false;
    bool stopRequested_ = false;
    bool keyerOn_ = false;
    bool keyerExternal_ = false;
    std::optional<bool> sdi444_;
    int framesMade_ = 0;
    mutable WirePicture last_;
    std::uint64_t shown_ = 0;
    std::function<void(VideoFrame &, double)> onShow_;
    std::shared_ptr<std::atomic<int>> framesAlive_ = std::make_shared<std::atomic<int>>(0);
    std::atomic<int> schedulesInFlight_{0};
    std::atomic<int> paced_{0};

    std::mutex clockLock_;
    std::condition_variable wake_;
    std::thread clock_;
};

} // namespace dlb
