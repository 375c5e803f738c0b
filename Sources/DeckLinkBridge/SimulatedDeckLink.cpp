/*
 * Plays the part of a capture card: one thread per device makes test pictures and tone packets and
 * hands them to the registered callback. The input object holds what the client asked for, the
 * device holds what the pretend signal is, and `deliver` compares the two to choose between a
 * format change, a normal picture and one flagged as having no signal. Both halves share the
 * device's single lock, which is released around callbacks so that a client may call back into the
 * input from them. Video must be enabled before streams can start, and the first start creates the
 * thread. The playback side is passed on to a simulated output device.
 */
#include "DeckLinkBridge/SimulatedDeckLink.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <cmath>

namespace dlb {

// The input interface of a simulated device; its state lives under the device's lock.
class SimulatedInput final : public DeviceInput {
public:
    explicit SimulatedInput(SimulatedDevice *device) : device_(device) {}

    void setCallback(std::shared_ptr<InputCallback> callback) override
    {
        {
            std::lock_guard guard(device_->lock_);
            std::swap(callback_, callback);
        }
        callback.reset(); // the old one may end its session: not under the device's lock
    }
    bool enableVideoInput(FourCC mode, FourCC pixelFormat, std::uint32_t flags) override
    {
        // An unknown mode is turned away here because `run` and `deliver` use the result of
        // `displayMode(mode_)` without a null check.
        if (!displayMode(mode) || (pixelFormat != kPixel2vuy && pixelFormat != kPixelBGRA))
            return false;
        std::lock_guard guard(device_->lock_);
        videoEnabled_ = true;
        mode_ = mode;
        pixelFormat_ = pixelFormat;
        flags_ = flags;
        // Enabling again re-arms detection: if the new settings still differ from the signal, the
        // change is reported once more.
        device_->notified_ = false;
        return true;
    }
    bool enableAudioInput(int sampleRate, int bitsPerSample, int channels) override
    {
        std::lock_guard guard(device_->lock_);
        // An unsupported format also switches off audio that was enabled earlier.
        audioEnabled_ = sampleRate == 48000 && bitsPerSample == 16 && channels == 2;
        return audioEnabled_;
    }
    // This does not end streaming: the thread keeps its rhythm, but `deliver` returns early until
    // video is enabled again.
    bool disableVideoInput() override { return set(videoEnabled_, false); }
    bool disableAudioInput() override { return set(audioEnabled_, false); }
    bool startStreams() override
    {
        {
            std::lock_guard guard(device_->lock_);
            if (!videoEnabled_)
                return false;
            streaming_ = true;
            paused_ = false;
        }
        // Has to come after the block above, since `ensureThread` takes the same non-recursive
        // lock.
        device_->ensureThread();
        device_->wake_.notify_all();
        return true;
    }
    // Like a real driver, stopping does not wait for a callback that is running.
    bool stopStreams() override { return set(streaming_, false); }
    bool pauseStreams() override { return set(paused_, true); }
    // Each picture is made and handed over in one go, so there is no queue to empty.
    bool flushStreams() override { return true; }

private:
    friend class SimulatedDevice;
    bool set(bool &field, bool value)
    {
        std::lock_guard guard(device_->lock_);
        field = value;
        // The thread may be in a wait without a timeout, so a changed flag must wake it.
        device_->wake_.notify_all();
        return true;
    }

    // Not owned: the device holds this object, and an owning pointer back would keep both alive
    // for good.
    SimulatedDevice *device_;
    std::shared_ptr<InputCallback> callback_;
    bool videoEnabled_ = false;
    bool audioEnabled_ = false;
    bool streaming_ = false;
    bool paused_ = false;
    FourCC mode_ = kModeHD1080i5994;
    FourCC pixelFormat_ = kPixel2vuy;
    std::uint32_t flags_ = 0;
};

SimulatedDevice::SimulatedDevice(std::string name)
    : name_(std::move(name)), input_(std::make_shared<SimulatedInput>(this))
{
    SimulatedOutputDriver::DeviceSetup playback = SimulatedOutputDriver::standardDevices().front();
    // The first standard setup has both keyers; only its display name is replaced.
    playback.displayName = name_;
    playback_ = SimulatedOutputDevice::make(playback);
}

SimulatedDevice::~SimulatedDevice()
{
    {
        // Setting the flag under the lock keeps the thread from checking `quit_` and then sleeping
        // through the notification. The join below also waits for a callback in progress.
        std::lock_guard guard(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

std::shared_ptr<DeviceInput> SimulatedDevice::input() { return input_; }

void SimulatedDevice::setSignal(FourCC mode, bool rgb)
{
    std::lock_guard guard(lock_);
    signalMode_ = mode;
    signalRGB_ = rgb;
    // A new signal deserves its own report, even when the previous one was already announced.
    notified_ = false;
}

void SimulatedDevice::setSignalPresent(bool present)
{
    std::lock_guard guard(lock_);
    signalPresent_ = present;
}

void SimulatedDevice::setFrameIntervalMicroseconds(int us)
{
    {
        std::lock_guard guard(lock_);
        intervalUs_ = us;
    }
    wake_.notify_all();
}

void SimulatedDevice::setFrozen(bool frozen)
{
    {
        std::lock_guard guard(lock_);
        frozen_ = frozen;
    }
    wake_.notify_all();
}

void SimulatedDevice::setPictureSize(int width, int height)
{
    std::lock_guard guard(lock_);
    pictureWidth_ = width;
    pictureHeight_ = height;
}

void SimulatedDevice::step()
{
    std::unique_lock lock(lock_);
    // `frozen_` is left out on purpose of this test, so a frozen input can be advanced by hand; a
    // stopped or paused one delivers nothing.
    if (input_->streaming_ && !input_->paused_)
        deliver(lock);
}

void SimulatedDevice::ensureThread()
{
    std::lock_guard guard(lock_);
    // The thread is created once and then sleeps through stops, so later starts reuse it.
    if (!thread_.joinable())
        thread_ = std::thread([this] { run(); });
}

void SimulatedDevice::run()
{
    pthread_setname_np(pthread_self(), "tavrixel.dlsim");
    std::unique_lock lock(lock_);
    // Frames fall due on a grid of absolute times, so the time spent making
    // and handing over each one does not slow the rate; after a pause, or
    // more than a frame late, the grid starts again from now.
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> next;
    while (!quit_) {
        if (!input_->streaming_ || input_->paused_ || frozen_) {
            next.reset();
            // No timeout: whatever changes one of these conditions, or `quit_`, has to notify
            // `wake_`.
            wake_.wait(lock);
            continue;
        }
        const auto now = Clock::now();
        if (next && now < *next) {
            wake_.wait_until(lock, *next);
            continue; // woken early or on time: look at the state again
        }
        const DisplayMode *mode = displayMode(input_->mode_);
        // Without an override the period is frameDuration / timeScale seconds: 1001 / 30000 gives
        // about 33,367 microseconds.
        const auto period = std::chrono::duration_cast<Clock::duration>(
            intervalUs_ > 0 ? std::chrono::duration<double, std::micro>(intervalUs_)
                            : std::chrono::duration<double, std::micro>(1e6 * mode->frameDuration / mode->timeScale));
        // With a 40 ms period and a frame due at 100 ms, waking at 103 makes the next one due at
        // 140, but waking at 145 is over a period late and gives 185. With no grid yet, a frame
        // goes out at once and the next follows a period later.
        next = !next || now - *next > period ? now + period : *next + period;
        deliver(lock);
    }
}

// Entered and left with `lock` held, but released in between, so callers must read the state again
// afterwards.
void SimulatedDevice::deliver(std::unique_lock<std::mutex> &lock)
{
    SimulatedInput &in = *input_;
    if (!in.callback_ || !in.videoEnabled_)
        return;
    // This copy keeps the callback alive through the call even if `setCallback` replaces it
    // meanwhile.
    std::shared_ptr<InputCallback> callback = in.callback_;
    const FourCC signalPixel = signalRGB_ ? kPixelBGRA : kPixel2vuy;
    const bool matches = signalMode_ == in.mode_ && signalPixel == in.pixelFormat_;
    // A change is announced once, in place of a picture. If only the colour format differs,
    // `events` is 0 and just `detected` tells the client about RGB. Without the detection flag,
    // the mismatch shows up only as frames flagged below.
    if (signalPresent_ && !matches && (in.flags_ & kEnableFormatDetection) && !notified_) {
        notified_ = true;
        const std::uint32_t events = signalMode_ != in.mode_ ? kEventDisplayModeChanged : 0;
        const FourCC mode = signalMode_;
        const std::uint32_t detected = signalRGB_ ? kDetectedRGB444 : 0;
        // The client may answer by enabling the new format from inside the callback, and that call
        // takes this lock.
        lock.unlock();
        callback->videoInputFormatChanged(events, mode, detected);
        callback.reset(); // the last reference may end a session: never under our lock
        lock.lock();
        return;
    }
    const DisplayMode *mode = displayMode(in.mode_);
    const int width = pictureWidth_ > 0 ? pictureWidth_ : mode->width;
    const int height = pictureHeight_ > 0 ? pictureHeight_ : mode->height;
    const bool bgra = in.pixelFormat_ == kPixelBGRA;
    // Frames flagged as having no signal use up numbers too; a format change does not.
    const std::uint64_t number = frameNumber_++;
    const bool audio = in.audioEnabled_;
    const FourCC pixelFormat = in.pixelFormat_;
    const std::uint32_t flags = signalPresent_ && matches ? 0 : kFrameHasNoSignal;
    // A frame rarely holds a whole number of samples: at 1001 / 30000 it is 1601.6. The fraction
    // is carried over, so packets hold 1601 or 1602 samples and the average stays exact.
    audioCarry_ += 48000.0 * mode->frameDuration / mode->timeScale;
    const int frames = int(audioCarry_);
    audioCarry_ -= frames;
    // This packet starts at the old phase and the stored one moves on by `frames` samples, so the
    // sine joins up between packets. Wrapping at a full turn keeps the value small.
    double phase = tonePhase_;
    tonePhase_ = std::fmod(tonePhase_ + frames * 2 * M_PI * 1000.0 / 48000.0, 2 * M_PI);
    // Everything needed later has been copied to locals, so the slow picture making does not hold
    // up the setters.
    lock.unlock();

    std::vector<std::uint8_t> picture =
        bgra ? testPictureBGRA(width, height, number) : testPicture422(width, height, number);
    VideoInputFrame video;
    video.bytes = picture.data();
    video.width = width;
    video.height = height;
    // Must equal the row size used by `testPicture422`: two pixels share 4 bytes and an odd width
    // rounds up, so 5 pixels take 12 bytes.
    video.rowBytes = bgra ? width * 4 : (width + 1) / 2 * 4;
    video.pixelFormat = pixelFormat;
    video.flags = flags;
    // A tone at -20 dBFS on both channels.
    std::vector<std::int16_t> samples(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i, phase += 2 * M_PI * 1000.0 / 48000.0)
        samples[2 * i] = samples[2 * i + 1] = std::int16_t(std::lround(3276.7 * std::sin(phase)));
    AudioInputPacket packet{samples.data(), frames, 2};
    // The picture and samples are locals, so a client that wants them after the call must copy
    // them.
    callback->videoInputFrameArrived(&video, audio ? &packet : nullptr);
    callback.reset();
    lock.lock();
}

std::vector<std::uint8_t> SimulatedDevice::testPicture422(int width, int height, std::uint64_t number)
{
    // 75 % colour bars (Y, Cb, Cr) moving right, a ramp below covering every
    // legal code value, and the frame number in 32 blocks at the top left.
    static const std::uint8_t bars[8][3] = {{180, 128, 128}, {168, 44, 136}, {145, 147, 44}, {133, 63, 52},
                                            {63, 193, 204},  {51, 109, 212}, {28, 212, 120}, {16, 128, 128}};
    const int rowBytes = (width + 1) / 2 * 4;
    std::vector<std::uint8_t> out(size_t(rowBytes) * height);
    // The minimum avoids a division by zero when the picture is under 8 pixels wide.
    const int barWidth = std::max(2, width / 8);
    for (int y = 0; y < height; ++y) {
        std::uint8_t *row = out.data() + size_t(y) * rowBytes;
        for (int x = 0; x < width; x += 2) {
            std::uint8_t cb, y0, cr, y1;
            if (y < height / 2) {
                // The pattern shifts by 8 pixels a frame: at 1920 wide a bar is 240 pixels, so 30
                // frames shift it by one bar.
                const auto &bar = bars[((x + int(number * 8)) / barWidth) % 8];
                y0 = y1 = bar[0];
                cb = bar[1];
                cr = bar[2];
            } else {
                // Every legal luma code along a row, every legal chroma code down the rows.
                y0 = std::uint8_t(16 + (x + y) % 220);
                y1 = std::uint8_t(16 + (x + y + 1) % 220);
                cb = std::uint8_t(16 + y * 3 % 225);
                cr = std::uint8_t(16 + (y * 5 + 100) % 225);
            }
            const int block = x / 16;
            if (y < 16 && block < 32) {
                // The highest bit is leftmost: frame 5 lights blocks 29 and 31. Showing all 32
                // bits takes 512 pixels of width; narrower pictures lose the low bits.
                y0 = y1 = (number >> (31 - block)) & 1 ? 235 : 16;
                cb = cr = 128;
            }
            std::uint8_t *p = row + x / 2 * 4;
            p[0] = cb;
            p[1] = y0;
            p[2] = cr;
            p[3] = y1;
        }
    }
    return out;
}

std::vector<std::uint8_t> SimulatedDevice::testPictureBGRA(int width, int height, std::uint64_t number)
{
    std::vector<std::uint8_t> out(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t *p = out.data() + (size_t(y) * width + x) * 4;
            // Only blue depends on the frame number, wrapping at 256; this picture has no counter
            // blocks.
            p[0] = std::uint8_t(x + number);
            p[1] = std::uint8_t(y);
            p[2] = std::uint8_t(x ^ y);
            p[3] = 255;
        }
    return out;
}

SimulatedDriver::SimulatedDriver(int count)
{
    // Names count from 1 while `device` counts from 0; a count of zero or less gives an empty
    // list.
    for (int i = 0; i < count; ++i)
        devices_.push_back(std::make_shared<SimulatedDevice>("DeckLink Simulada " + std::to_string(i + 1)));
}

std::shared_ptr<SimulatedDevice> SimulatedDriver::device(int i) const
{
    // `at` throws for an index out of range. The cast holds because the constructor stores nothing
    // but `SimulatedDevice` objects.
    return std::static_pointer_cast<SimulatedDevice>(devices_.at(i));
}

} // namespace dlb
