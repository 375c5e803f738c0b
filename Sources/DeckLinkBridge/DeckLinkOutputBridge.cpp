/*
 * Plays one live picture stream out of a device, using a small pool of frames that circulate
 * between a render thread and the driver. `dlb_start` fills and schedules the first frames; after
 * that a completion from the driver normally frees a frame and wakes the render thread, which
 * fills it through the caller's callback and schedules it for the next display time. When the
 * render falls behind, the completion sends the last picture again instead. `gMutex` guards the
 * device list and the single session, and `lock_` guards the frame queue inside that session.
 */
#include "DeckLinkBridge/DeckLinkOutputBridge.h"

#include "DeckLinkBridge/DeckLinkOutputDriver.h"
#include "DeckLinkBridge/ThreadPriority.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>



namespace {

// A copy of the driver's mode, so that mode queries and a running session need nothing more from
// the driver's list. The frame rate is `timeScale / frameDuration`; the defaults give 30000 /
// 1001, about 29.97.
struct ModeEntry {
    std::uint32_t id = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int64_t frameDuration = 1001;
    std::int64_t timeScale = 30000;
    bool interlaced = false;
    std::string name;
};

// One device that has an output. Its place in `gDevices` is the index callers pass, which can
// differ from the driver's own numbering because devices without an output are left out.
struct DevEntry {
    std::shared_ptr<dlb::Device> device;
    std::string name;
    bool internalKey = false;
    bool externalKey = false;
    std::vector<ModeEntry> modes;
};

// Four frames sit in the device and two remain to be filled or to wait. The pre-roll is also the
// delay from render to display: at 25 frames a second, 4 x 40 ms = 160 ms.
constexpr int frameCount = 6;
constexpr int prerollFrames = 4;

// Names longer than the driver's 512-byte buffer read as empty.
std::string toStd(const std::string &text) { return text.size() < 512 ? text : std::string(); }

void writeText(const std::string &text, char *buffer, std::int32_t length)
{
    // The length is checked before the subtraction below, because 0 - 1 would wrap to a huge
    // `size_t`. A longer text is cut: a length of 8 keeps 7 bytes and the terminator.
    if (!buffer || length < 1)
        return;
    const size_t n = std::min(text.size(), size_t(length) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Video black: zero bytes would be green in 4:2:2.
void clearFrame(std::uint8_t *bytes, int rowBytes, int width, int height, dlb::FourCC format)
{
    // In BGRA, zero bytes are black with zero alpha, so the key is fully transparent too.
    if (format != dlb::kPixel2vuy) {
        std::memset(bytes, 0, size_t(rowBytes) * size_t(height));
        return;
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t *row = bytes + size_t(y) * size_t(rowBytes);
        // 4:2:2 takes two bytes a pixel, so a 1280-wide row has 2560 bytes to set: chroma 0x80 at
        // even offsets, luma 0x10 at odd ones. Padding up to `rowBytes` is left alone.
        for (int x = 0; x + 1 < 2 * width; x += 2) {
            row[x] = 0x80;
            row[x + 1] = 0x10;
        }
    }
}

// One playout, from `start` to `stop`. The driver is given the session as its callback while the
// session holds the driver's output, so `stop` has to be called explicitly to undo that link; the
// destructor alone may never get its turn.
class OutputSession final : public dlb::OutputCallback {
public:
    OutputSession(std::shared_ptr<dlb::Device> device, ModeEntry mode, dlb_fill_callback callback, void *context)
        : device_(std::move(device)), mode_(std::move(mode)), callback_(callback), context_(context)
    {
    }
    ~OutputSession() override { stop(); }

    // The start sequence after the session is made; an empty text on success.
    std::string start(const std::shared_ptr<OutputSession> &self, int keyMode);
    void stop();

    void scheduledFrameCompleted(dlb::VideoFrame *frame, dlb::Completion result) override;

    std::uint64_t lateFrames() const { return lateFrames_.load(); }
    std::uint64_t droppedFrames() const { return droppedFrames_.load(); }
    std::uint32_t buffered() const { return output_ ? output_->bufferedVideoFrameCount() : 0; }

private:
    void fill(dlb::VideoFrame &frame);
    void renderLoop();
    bool wantsRender() const;
    // Under `lock_`: the next display time for `frame`, handed to the device
    // at once, so the device gets the pictures in the order of their times
    // even when the thread that claimed one is kept off the CPU.
    void scheduleNext(const std::shared_ptr<dlb::VideoFrame> &frame);
    void repeatLast(const std::shared_ptr<dlb::VideoFrame> &completed);
    std::shared_ptr<dlb::VideoFrame> owned(dlb::VideoFrame *frame) const;

    std::shared_ptr<dlb::Device> device_;
    std::shared_ptr<dlb::DeviceOutput> output_;
    std::shared_ptr<dlb::Keyer> keyer_;
    std::shared_ptr<dlb::Configuration> configuration_;
    // Owns the whole pool. It is filled before the first frame is scheduled and emptied after the
    // last callback has left, so `owned` can search it without `lock_`.
    std::vector<std::shared_ptr<dlb::VideoFrame>> frames_;

    // Guards the fields down to `inDevice_`.
    std::mutex lock_;
    std::condition_variable frameFreed_;
    std::deque<std::shared_ptr<dlb::VideoFrame>> freeFrames_;
    std::shared_ptr<dlb::VideoFrame> lastScheduled_;
    // Counted in units of `timeScale`, from 0 at the start of playback.
    std::int64_t nextTime_ = 0;
    int inDevice_ = 0;  // scheduled and not completed yet, the one on the wire included
    std::thread renderThread_;

    ModeEntry mode_;
    dlb_fill_callback callback_;
    void *context_;
    // These three record how far `start` got, so `stop` undoes only what was done. Only `start`
    // and `stop` touch them, which is why they need no lock.
    bool outputEnabled_ = false;
    bool keyerEnabled_ = false;
    bool playing_ = false;
    // Cleared under `lock_`, so the render thread cannot miss the change between its test and its
    // wait; completions read it without the lock.
    std::atomic<bool> running_{false};
    std::atomic<int> inCallback_{0};
    std::atomic<std::uint64_t> lateFrames_{0};
    std::atomic<std::uint64_t> droppedFrames_{0};
};

// May return at any step with the device half set up. It does not clean up by itself: the caller
// must run `stop` after a failure, as `dlb_start` does.
std::string OutputSession::start(const std::shared_ptr<OutputSession> &self, int keyMode)
{
    const std::string &name = mode_.name;
    output_ = device_->output();
    if (!output_)
        return "O dispositivo não tem saída de vídeo.";

    // A `keyMode` of 2 sends the picture alone and uses no keyer. With the keyer, 0 passes true to
    // `enable` and other values pass false.
    const bool fillOnly = keyMode == 2;
    dlb::FourCC format = dlb::kPixelBGRA;
    bool supported = false;
    const bool bgra = output_->doesSupportVideoMode(mode_.id, dlb::kPixelBGRA, !fillOnly, &supported) && supported;
    // BGRA is preferred because it carries the alpha the keyer needs. 4:2:2 has no alpha, so it
    // can stand in only when just the fill is wanted.
    if (!bgra) {
        if (!fillOnly)
            return "Este aparelho faz Fill + Key só até UHD 30p. Para usar " + name
                + ", mude o Key para \"Só Fill\" (sai só a imagem, sem o canal de recorte).";
        supported = false;
        if (!output_->doesSupportVideoMode(mode_.id, dlb::kPixel2vuy, false, &supported) || !supported)
            return "Este aparelho não aceita o formato " + name + ".";
        format = dlb::kPixel2vuy;
    }

    if (!output_->setScheduledFrameCompletionCallback(self))
        return "Falha ao registrar o callback de saída.";

    if (format == dlb::kPixel2vuy) {
        // The fill goes out as 4:2:2 on the SDI link too.
        configuration_ = device_->configuration();
        if (configuration_)
            configuration_->setFlag(dlb::setting::sdi444Output, false);
    }

    if (!output_->enableVideoOutput(mode_.id))
        return "Não foi possível habilitar a saída em " + name
            + ". O aparelho pode estar em uso por outro programa (Media Express, Resolve, OBS, vMix...).";
    outputEnabled_ = true;

    if (!fillOnly) {
        keyer_ = device_->keyer();
        if (!keyer_)
            return "Este dispositivo não oferece keyer.";
        if (!keyer_->enable(keyMode == 0))
            return "O keyer recusou o formato " + name
                + ". Na UltraStudio 4K Mini o key funciona até UHD 30p (use HD ou UHD até 30p).";
        keyerEnabled_ = true;
        keyer_->setLevel(255);
    }

    // For a width of 1920 this is 7680 bytes in BGRA and 3840 in 4:2:2.
    const int rowBytes = int(mode_.width) * (format == dlb::kPixelBGRA ? 4 : 2);
    // Set before anything is scheduled, because a completion that finds it false returns without
    // updating `inDevice_` or recycling its frame.
    running_ = true;
    nextTime_ = 0;
    for (int i = 0; i < frameCount; ++i) {
        auto frame = output_->createVideoFrame(int(mode_.width), int(mode_.height), rowBytes, format);
        if (!frame) {
            running_ = false;
            return "Falha ao criar quadros de vídeo.";
        }
        frames_.push_back(frame);
    }
    // At 29.97 the four pre-roll pictures get the times 0, 1001, 2002 and 3003, which leaves
    // `nextTime_` at 4004. The other two frames start out free, and the render thread leaves them
    // so until a completion brings `inDevice_` below four.
    for (int i = 0; i < frameCount; ++i) {
        const auto &frame = frames_[size_t(i)];
        if (i < prerollFrames) {
            fill(*frame);
            std::lock_guard guard(lock_);
            scheduleNext(frame);
        } else {
            std::lock_guard guard(lock_);
            freeFrames_.push_back(frame);
        }
    }

    if (!output_->startScheduledPlayback(0, mode_.timeScale, 1.0)) {
        running_ = false;
        return "Falha ao iniciar a reprodução agendada.";
    }
    playing_ = true;
    // Started last, so the pre-roll fills on the caller's thread are over before this thread
    // begins. The fill callback therefore never runs twice at once within a session.
    renderThread_ = std::thread([this] { renderLoop(); });
    return {};
}

// The caller must hold `lock_`: the time, the last picture and the count have to change together,
// since a completion judges from them whether the device is running dry.
void OutputSession::scheduleNext(const std::shared_ptr<dlb::VideoFrame> &frame)
{
    output_->scheduleVideoFrame(frame, nextTime_, mode_.frameDuration, mode_.timeScale);
    nextTime_ += mode_.frameDuration;
    lastScheduled_ = frame;
    ++inDevice_;
}

void OutputSession::fill(dlb::VideoFrame &frame)
{
    std::uint8_t *bytes = frame.bytes();
    if (!bytes)
        return;
    // The callback writes straight into the driver's frame and must respect `rowBytes`. It is not
    // told the pixel format, which is BGRA unless a fill-only mode fell back to 4:2:2.
    if (callback_)
        callback_(context_, bytes, frame.width(), frame.height(), frame.rowBytes());
    else
        clearFrame(bytes, frame.rowBytes(), frame.width(), frame.height(), frame.pixelFormat());
}

// A picture is rendered only when the device holds fewer than the pre-roll,
// that is right after a completion: it goes out `prerollFrames` frames after
// its render began, never later.
bool OutputSession::wantsRender() const { return !freeFrames_.empty() && inDevice_ < prerollFrames; }

void OutputSession::renderLoop()
{
    // The two-argument form is the Linux one, where a name may have at most 15 characters; this
    // has 12.
    pthread_setname_np(pthread_self(), "tavrixel.sdi");
    dlb::raiseThreadPriority();
    std::unique_lock guard(lock_);
    while (running_) {
        if (!wantsRender()) {
            // A wake-up proves nothing by itself, so the loop goes back to test both `running_`
            // and `wantsRender`.
            frameFreed_.wait(guard);
            continue;
        }
        auto frame = freeFrames_.front();
        freeFrames_.pop_front();
        // The fill can take a good part of a frame time, and completions need `lock_` meanwhile to
        // return frames or repeat a picture. The frame is in neither the queue nor the device now,
        // so nobody else touches it.
        guard.unlock();
        fill(*frame);
        guard.lock();
        // A stop may have come during the fill; nothing may be scheduled after it, so the picture
        // is given up.
        if (!running_)
            break;
        scheduleNext(frame);
    }
}

// Turns the driver's raw pointer into the shared one from the pool. A pointer that is not in the
// pool gives null, and the completion then ignores it.
std::shared_ptr<dlb::VideoFrame> OutputSession::owned(dlb::VideoFrame *frame) const
{
    for (const auto &f : frames_)
        if (f.get() == frame)
            return f;
    return nullptr;
}

void OutputSession::scheduledFrameCompleted(dlb::VideoFrame *frame, dlb::Completion result)
{
    // Counted before `running_` is read, so a stop that saw no callback in
    // flight is sure every later one sees the output stopped.
    ++inCallback_;
    struct Leave {
        std::atomic<int> &count;
        ~Leave() { --count; }
    } leave{inCallback_};

    if (result == dlb::Completion::displayedLate)
        ++lateFrames_;
    else if (result == dlb::Completion::dropped)
        ++droppedFrames_;
    // A flushed frame was handed back without being played, so it must not set off another render
    // or repeat.
    if (result == dlb::Completion::flushed || !running_ || !frame || !output_)
        return;
    auto completed = owned(frame);
    if (!completed)
        return;

    bool dry = false;
    {
        std::lock_guard guard(lock_);
        --inDevice_;
        // A late or dropped picture means the schedule has fallen behind the clock. Moving it one
        // extra frame on leaves a gap instead of making the following pictures late as well: at
        // 29.97 the next one comes 2002 units after the last scheduled, not 1001.
        if (result == dlb::Completion::displayedLate || result == dlb::Completion::dropped)
            nextTime_ += mode_.frameDuration;
        // Only the picture on the wire is left: without a new one scheduled
        // now, the next frame would find nothing.
        dry = inDevice_ <= 1 && lastScheduled_ && lastScheduled_ != completed;
        // A dry device keeps the completed frame out of the queue, so that `repeatLast` can write
        // to it without the render thread taking it. If the completed frame was itself the last
        // one scheduled, it goes back to the queue and the render thread supplies the next
        // picture.
        if (!dry)
            freeFrames_.push_back(completed);
    }
    if (dry)
        repeatLast(completed);
    else
        frameFreed_.notify_one();
}

// No new picture in time: the last one goes out again, and the picture that
// missed its slot counts as late.
void OutputSession::repeatLast(const std::shared_ptr<dlb::VideoFrame> &completed)
{
    // The last scheduled frame stays in the device until a later completion,
    // on this same thread, so nobody writes it during the copy.
    std::shared_ptr<dlb::VideoFrame> from;
    {
        std::lock_guard guard(lock_);
        from = lastScheduled_;
    }
    const std::uint8_t *source = from ? from->bytes() : nullptr;
    std::uint8_t *target = completed->bytes();
    // The frames of the pool are made with the same size and format, so the size of one fits the
    // other.
    if (source && target)
        std::memcpy(target, source, size_t(completed->rowBytes()) * size_t(completed->height()));
    {
        std::lock_guard guard(lock_);
        // The render may have delivered during the copy: its picture wins.
        if (inDevice_ <= 1 && lastScheduled_ == from) {
            ++lateFrames_;
            scheduleNext(completed);
        } else {
            freeFrames_.push_back(completed);
        }
    }
    frameFreed_.notify_one();
}

// Safe to repeat: each step tests or clears its own state, so the destructor can run it again
// after an explicit stop. The order matters: first no more renders, then no more playback, then no
// more callbacks, and only then are the frames released.
void OutputSession::stop()
{
    {
        std::lock_guard guard(lock_);
        running_ = false;
    }
    frameFreed_.notify_all();
    // Waits for a fill in progress to end, so the caller's context is no longer used once `stop`
    // returns. It runs without `lock_`, which the render thread needs in order to leave its loop.
    if (renderThread_.joinable())
        renderThread_.join();
    if (playing_ && output_) {
        output_->stopScheduledPlayback();
        playing_ = false;
    }
    // Frames are freed only once no driver thread is inside a completion.
    while (inCallback_.load() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // From here the steps of `start` are undone in reverse: the keyer, the video output, then the
    // callback.
    if (keyer_) {
        if (keyerEnabled_)
            keyer_->disable();
        keyerEnabled_ = false;
        keyer_.reset();
    }
    if (output_) {
        if (outputEnabled_)
            output_->disableVideoOutput();
        outputEnabled_ = false;
        output_->setScheduledFrameCompletionCallback(nullptr);
        output_.reset();
    }
    configuration_.reset();
    {
        std::lock_guard guard(lock_);
        freeFrames_.clear();
        lastScheduled_.reset();
        inDevice_ = 0;
    }
    frames_.clear();
}

// ---- bridge-wide state -------------------------------------------------------

// Never destroyed: a playout still running when exit() comes keeps its
// session and device while the static objects die.
std::mutex gMutex;
std::vector<DevEntry> &gDevices = *new std::vector<DevEntry>;
std::shared_ptr<OutputSession> &gSession = *new std::shared_ptr<OutputSession>;

// The caller must hold `gMutex`. The global reference is dropped only after `stop`, so the session
// outlives the moment the driver lets go of its callback.
void endSession()
{
    if (!gSession)
        return;
    gSession->stop();
    gSession.reset();
}

// The caller must hold `gMutex` for as long as it uses the result, since a refresh clears the list
// the pointer leads into.
const DevEntry *entry(std::int32_t device)
{
    if (device < 0 || size_t(device) >= gDevices.size())
        return nullptr;
    return &gDevices[size_t(device)];
}

} // namespace

extern "C" {

std::int32_t dlb_api_available(void) { return dlb::driver() ? 1 : 0; }

std::int32_t dlb_refresh_devices(void)
{
    std::lock_guard guard(gMutex);
    // The list stays as it is during a playout, so the indices the caller already has remain
    // valid.
    if (gSession)
        return std::int32_t(gDevices.size());
    gDevices.clear();
    const auto driver = dlb::driver();
    if (!driver)
        return -1;
    for (const auto &device : driver->devices()) {
        const auto output = device->output();
        if (!output)
            continue;
        DevEntry e;
        e.device = device;
        e.name = toStd(device->displayName());
        if (e.name.empty())
            e.name = toStd(device->modelName());
        if (e.name.empty())
            e.name = "Dispositivo Blackmagic";
        bool value = false;
        e.internalKey = device->flag(dlb::attribute::internalKeying, &value) && value;
        // Cleared again so that the answer for the internal key cannot pass for the external one.
        value = false;
        e.externalKey = device->flag(dlb::attribute::externalKeying, &value) && value;
        for (const dlb::OutputMode &m : output->displayModes()) {
            ModeEntry mode;
            mode.id = m.id;
            // A negative size becomes 0 here; a plain conversion to unsigned would make it
            // enormous.
            mode.width = std::uint32_t(std::max(0, m.width));
            mode.height = std::uint32_t(std::max(0, m.height));
            mode.frameDuration = m.frameDuration;
            mode.timeScale = m.timeScale;
            mode.interlaced = m.fieldDominance == dlb::FieldDominance::lowerFirst
                || m.fieldDominance == dlb::FieldDominance::upperFirst;
            mode.name = toStd(m.name);
            e.modes.push_back(std::move(mode));
        }
        gDevices.push_back(std::move(e));
    }
    return std::int32_t(gDevices.size());
}

std::int32_t dlb_device_name(std::int32_t device, char *buffer, std::int32_t length)
{
    std::lock_guard guard(gMutex);
    const DevEntry *e = entry(device);
    if (!e)
        return 0;
    writeText(e->name, buffer, length);
    return 1;
}

std::int32_t dlb_device_keying(std::int32_t device, std::int32_t *internalKey, std::int32_t *externalKey)
{
    std::lock_guard guard(gMutex);
    const DevEntry *e = entry(device);
    if (!e)
        return 0;
    if (internalKey)
        *internalKey = e->internalKey ? 1 : 0;
    if (externalKey)
        *externalKey = e->externalKey ? 1 : 0;
    return 1;
}

std::int32_t dlb_mode_count(std::int32_t device)
{
    std::lock_guard guard(gMutex);
    const DevEntry *e = entry(device);
    return e ? std::int32_t(e->modes.size()) : 0;
}

std::int32_t dlb_mode_info(std::int32_t device, std::int32_t mode, std::uint32_t *id, std::uint32_t *width,
                           std::uint32_t *height, std::int64_t *frameDuration, std::int64_t *timeScale,
                           std::uint32_t *interlaced, char *name, std::int32_t nameLength)
{
    std::lock_guard guard(gMutex);
    const DevEntry *e = entry(device);
    // The sign is tested first, as a negative index turned into `size_t` would become a huge
    // number.
    if (!e || mode < 0 || size_t(mode) >= e->modes.size())
        return 0;
    const ModeEntry &m = e->modes[size_t(mode)];
    if (id)
        *id = m.id;
    if (width)
        *width = m.width;
    if (height)
        *height = m.height;
    if (frameDuration)
        *frameDuration = m.frameDuration;
    if (timeScale)
        *timeScale = m.timeScale;
    if (interlaced)
        *interlaced = m.interlaced ? 1 : 0;
    writeText(m.name, name, nameLength);
    return 1;
}

// The pre-roll calls `fill` on this thread with `gMutex` held, and a stop holds it while waiting
// for the render thread. The fill callback must therefore not call any function here that takes
// `gMutex`, or it would block for good.
std::int32_t dlb_start(std::int32_t device, std::uint32_t modeID, std::int32_t keyMode, dlb_fill_callback fill,
                       void *context, char *error, std::int32_t errorLength)
{
    std::lock_guard guard(gMutex);
    // The running playout ends before the arguments are checked, so a failed start leaves nothing
    // playing.
    endSession();
    const DevEntry *e = entry(device);
    if (!e) {
        writeText("Dispositivo não encontrado. Clique em Atualizar.", error, errorLength);
        return 0;
    }
    const auto mode = std::find_if(e->modes.begin(), e->modes.end(), [&](const ModeEntry &m) { return m.id == modeID; });
    if (mode == e->modes.end()) {
        writeText("Formato de vídeo não suportado por este dispositivo.", error, errorLength);
        return 0;
    }
    // The session takes its own copy of the mode and a share of the device, so it does not depend
    // on the list afterwards.
    auto session = std::make_shared<OutputSession>(e->device, *mode, fill, context);
    const std::string failure = session->start(session, keyMode);
    if (!failure.empty()) {
        session->stop();
        writeText(failure, error, errorLength);
        return 0;
    }
    // Published only after a full start, so a non-null `gSession` means a playout that has begun.
    gSession = std::move(session);
    return 1;
}

void dlb_stop(void)
{
    std::lock_guard guard(gMutex);
    endSession();
}

void dlb_get_stats(std::uint64_t *late, std::uint64_t *dropped, std::uint32_t *buffered)
{
    // Holding `gMutex` keeps `stop` from resetting the output while `buffered` reads it. The
    // counters belong to the session: they begin at 0 with each start and read as 0 when none
    // exists.
    std::lock_guard guard(gMutex);
    if (late)
        *late = gSession ? gSession->lateFrames() : 0;
    if (dropped)
        *dropped = gSession ? gSession->droppedFrames() : 0;
    if (buffered)
        *buffered = gSession ? gSession->buffered() : 0;
}

} // extern "C"
