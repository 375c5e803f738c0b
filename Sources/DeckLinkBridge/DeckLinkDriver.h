#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The few DeckLink driver calls the bridge makes, as interfaces of our own.
// This build ships without the vendor's driver: `driver()` gives none unless
// the simulated device is enabled (TAVRIXEL_DECKLINK_SIMULATED), and tests
// may install a driver of their own.
namespace dlb {

using FourCC = std::uint32_t;

constexpr FourCC fourcc(const char (&s)[5])
{
    return FourCC(std::uint8_t(s[0])) << 24 | FourCC(std::uint8_t(s[1])) << 16 |
           FourCC(std::uint8_t(s[2])) << 8 | FourCC(std::uint8_t(s[3]));
}

// Pixel formats: 8-bit 4:2:2 as Cb Y0 Cr Y1, and 8-bit BGRA.
constexpr FourCC kPixel2vuy = fourcc("2vuy");
constexpr FourCC kPixelBGRA = fourcc("BGRA");

struct DisplayMode {
    FourCC id = 0;
    const char *name = "";
    int width = 0;
    int height = 0;
    int frameDuration = 0; // the frame rate is timeScale / frameDuration
    int timeScale = 0;
    bool interlaced = false;
};

// The display modes this program knows; null for an unknown code.
const DisplayMode *displayMode(FourCC id);
constexpr FourCC kModeHD1080i5994 = fourcc("Hi59");
constexpr FourCC kModeHD1080p30 = fourcc("Hp30");

// Input flags and events.
constexpr std::uint32_t kEnableFormatDetection = 1;
constexpr std::uint32_t kFrameHasNoSignal = 0x80000000u;
constexpr std::uint32_t kEventDisplayModeChanged = 1;
constexpr std::uint32_t kDetectedRGB444 = 2;

struct VideoInputFrame {
    const void *bytes = nullptr;
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    FourCC pixelFormat = kPixel2vuy;
    std::uint32_t flags = 0;
};

// 48 kHz, signed 16-bit, interleaved.
struct AudioInputPacket {
    const void *bytes = nullptr;
    int frames = 0;
    int channels = 2;
};

// Called by the driver on its own threads. The driver keeps its reference to
// the callback while a call runs, so the callback outlives every call.
class InputCallback {
public:
    virtual ~InputCallback() = default;
    virtual void videoInputFormatChanged(std::uint32_t events, FourCC newMode, std::uint32_t detectedFlags) = 0;
    virtual void videoInputFrameArrived(const VideoInputFrame *video, const AudioInputPacket *audio) = 0;
};

// A device's input interface. Every call returns true on success.
class DeviceInput {
public:
    virtual ~DeviceInput() = default;
    virtual void setCallback(std::shared_ptr<InputCallback> callback) = 0;
    virtual bool enableVideoInput(FourCC mode, FourCC pixelFormat, std::uint32_t flags) = 0;
    virtual bool enableAudioInput(int sampleRate, int bitsPerSample, int channels) = 0;
    virtual bool disableVideoInput() = 0;
    virtual bool disableAudioInput() = 0;
    virtual bool startStreams() = 0;
    virtual bool stopStreams() = 0;
    virtual bool pauseStreams() = 0;
    virtual bool flushStreams() = 0;
};

// A device's playback interfaces; declared by the output half of the bridge
// (DeckLinkOutputDriver.h).
class DeviceOutput;
class Keyer;
class Configuration;

class Device {
public:
    virtual ~Device() = default;
    // Empty when the driver gives no name.
    virtual std::string displayName() = 0;
    // None when the device has no input.
    virtual std::shared_ptr<DeviceInput> input() = 0;
    virtual bool supportsInputFormatDetection() = 0;
    // None when the device has no output.
    virtual std::shared_ptr<DeviceOutput> output() { return nullptr; }
    // The model, for a device without a display name.
    virtual std::string modelName() { return {}; }
    // A yes-or-no attribute (keying support); false when it cannot be read.
    virtual bool flag(FourCC attribute, bool *value)
    {
        (void)attribute;
        (void)value;
        return false;
    }
    // None when the device has no keyer, or nothing to configure.
    virtual std::shared_ptr<Keyer> keyer() { return nullptr; }
    virtual std::shared_ptr<Configuration> configuration() { return nullptr; }
};

class Driver {
public:
    virtual ~Driver() = default;
    virtual std::vector<std::shared_ptr<Device>> devices() = 0;
};

// The driver in use, or none when it cannot be reached.
std::shared_ptr<Driver> driver();
// Replaces the driver (tests); none restores the default.
void setDriver(std::shared_ptr<Driver> driver);

} // namespace dlb
