// The input half of the DeckLink bridge.
#include "DeckLinkBridge/DeckLinkDriver.h"
#include "DeckLinkBridge/DeckLinkInputBridge.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace dlb {
namespace {

void copyMessage(const char *message, char *err, std::int32_t errLen)
{
    if (!err || errLen < 1)
        return;
    const size_t n = std::min(std::strlen(message), size_t(errLen - 1));
    std::memcpy(err, message, n);
    err[n] = '\0';
}

// One running input. The driver holds it as its callback; the bridge holds it
// in the session table until stopped.
class InputSession final : public InputCallback {
public:
    InputSession(std::shared_ptr<Device> device, dlb_video_input_cb video, dlb_audio_input_cb audio, void *context)
        : device_(std::move(device)), videoCallback_(video), audioCallback_(audio), context_(context)
    {
    }
    ~InputSession() override { stop(); }

    static std::shared_ptr<InputSession> make(std::shared_ptr<Device> device, dlb_video_input_cb video,
                                              dlb_audio_input_cb audio, void *context)
    {
        auto session = std::make_shared<InputSession>(std::move(device), video, audio, context);
        session->self_ = session;
        return session;
    }

    const char *start(std::uint32_t modeId);
    void stop();

    void videoInputFormatChanged(std::uint32_t events, FourCC newMode, std::uint32_t detectedFlags) override;
    void videoInputFrameArrived(const VideoInputFrame *video, const AudioInputPacket *audio) override;

private:
    // Counts a callback in before it looks at `running_`, so that stop, which
    // clears `running_` before it reads the count, never misses one.
    struct InFlight {
        explicit InFlight(std::atomic<int> &count) : count_(count) { ++count_; }
        ~InFlight() { --count_; }
        std::atomic<int> &count_;
    };

    std::shared_ptr<Device> device_;
    std::mutex inputLock_; // guards input_ and the enabled flags between stop and a format change
    std::shared_ptr<DeviceInput> input_;
    dlb_video_input_cb videoCallback_;
    dlb_audio_input_cb audioCallback_;
    void *context_;
    FourCC pixelFormat_ = kPixel2vuy;
    bool detection_ = false;
    bool videoEnabled_ = false;
    bool audioEnabled_ = false;
    bool streamsStarted_ = false;
    std::atomic<bool> running_{false};
    std::atomic<int> inFlight_{0};
    std::weak_ptr<InputSession> self_;
};

const char *InputSession::start(std::uint32_t modeId)
{
    std::lock_guard guard(inputLock_);
    input_ = device_->input();
    if (!input_)
        return "Este aparelho não tem entrada de vídeo.";
    detection_ = device_->supportsInputFormatDetection();
    input_->setCallback(self_.lock());
    const FourCC mode = modeId ? modeId : kModeHD1080i5994;
    if (!input_->enableVideoInput(mode, kPixel2vuy, detection_ ? kEnableFormatDetection : 0))
        return "Não foi possível abrir a entrada de vídeo (o aparelho pode estar em uso ou o formato não é aceito).";
    videoEnabled_ = true;
    audioEnabled_ = input_->enableAudioInput(48000, 16, 2); // without sound the pictures still come
    running_ = true;
    if (!input_->startStreams()) {
        running_ = false;
        return "Falha ao iniciar a captura.";
    }
    streamsStarted_ = true;
    return nullptr;
}

void InputSession::stop()
{
    running_ = false;
    std::shared_ptr<DeviceInput> input;
    bool started = false;
    {
        std::lock_guard guard(inputLock_);
        input = std::move(input_);
        if (!input)
            return;
        started = std::exchange(streamsStarted_, false);
    }
    // Outside the lock: a driver's stop waits for its running callback, and a
    // format change takes that lock.
    if (started)
        input->stopStreams();
    // No bound: the context may be freed as soon as this returns.
    while (inFlight_ > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (videoEnabled_)
        input->disableVideoInput();
    if (audioEnabled_)
        input->disableAudioInput();
    videoEnabled_ = audioEnabled_ = false;
    input->setCallback(nullptr); // may drop the driver's reference to this session
}

void InputSession::videoInputFormatChanged(std::uint32_t events, FourCC newMode, std::uint32_t detectedFlags)
{
    InFlight counted(inFlight_);
    if (!running_ || !newMode)
        return;
    std::lock_guard guard(inputLock_);
    if (!input_)
        return;
    const FourCC pixel = detectedFlags & kDetectedRGB444 ? kPixelBGRA : kPixel2vuy;
    if (!(events & kEventDisplayModeChanged) && pixel == pixelFormat_)
        return;
    pixelFormat_ = pixel;
    input_->pauseStreams();
    input_->enableVideoInput(newMode, pixel, kEnableFormatDetection);
    input_->flushStreams();
    input_->startStreams();
}

void InputSession::videoInputFrameArrived(const VideoInputFrame *video, const AudioInputPacket *audio)
{
    InFlight counted(inFlight_);
    if (!running_)
        return;
    // A picture without signal is not passed on: the slot keeps the last good one.
    if (video && videoCallback_ && !(video->flags & kFrameHasNoSignal) && video->bytes)
        videoCallback_(context_, video->bytes, video->width, video->height, video->rowBytes,
                       video->pixelFormat == kPixelBGRA ? 1 : 0);
    if (audio && audioCallback_ && audio->frames >= 1 && audio->bytes)
        audioCallback_(context_, static_cast<const std::int16_t *>(audio->bytes), audio->frames, 2);
}

struct InDev {
    std::shared_ptr<Device> device;
    std::string name;
};

// Never destroyed: a capture still running when exit() comes keeps its
// session and device while the static objects die.
std::mutex gInMutex;
std::vector<InDev> &gInDevices = *new std::vector<InDev>;
std::map<int, std::shared_ptr<InputSession>> &gInSessions = *new std::map<int, std::shared_ptr<InputSession>>;

} // namespace
} // namespace dlb

using namespace dlb;

extern "C" {

int dlb_input_refresh(void)
{
    std::lock_guard guard(gInMutex);
    if (!gInSessions.empty())
        return int(gInDevices.size());
    gInDevices.clear();
    const auto driver = dlb::driver();
    if (!driver)
        return -1;
    for (auto &device : driver->devices()) {
        if (!device || !device->input())
            continue;
        std::string name = device->displayName();
        if (name.empty())
            name = "Entrada Blackmagic";
        if (name.size() > 511)
            name.resize(511);
        gInDevices.push_back({device, name});
    }
    return int(gInDevices.size());
}

int dlb_input_name(std::int32_t index, char *buffer, std::int32_t length)
{
    std::lock_guard guard(gInMutex);
    if (index < 0 || size_t(index) >= gInDevices.size() || length < 1 || !buffer)
        return 0;
    copyMessage(gInDevices[index].name.c_str(), buffer, length);
    return 1;
}

int dlb_input_start(std::int32_t index, std::uint32_t modeId, dlb_video_input_cb videoCallback,
                    dlb_audio_input_cb audioCallback, void *context, char *err, std::int32_t errLen)
{
    std::shared_ptr<InputSession> failed;
    {
        std::lock_guard guard(gInMutex);
        if (index < 0 || size_t(index) >= gInDevices.size()) {
            copyMessage("Entrada Blackmagic não encontrada.", err, errLen);
            return 0;
        }
        if (gInSessions.count(index))
            return 1;
        auto session = InputSession::make(gInDevices[index].device, videoCallback, audioCallback, context);
        if (const char *message = session->start(modeId)) {
            copyMessage(message, err, errLen);
            failed = std::move(session);
        } else {
            gInSessions[index] = std::move(session);
            return 1;
        }
    }
    failed->stop(); // outside the mutex, as every stop
    return 0;
}

void dlb_input_stop(std::int32_t index)
{
    std::shared_ptr<InputSession> session;
    {
        std::lock_guard guard(gInMutex);
        const auto it = gInSessions.find(index);
        if (it == gInSessions.end())
            return;
        session = std::move(it->second);
        gInSessions.erase(it);
    }
    session->stop();
}
}
