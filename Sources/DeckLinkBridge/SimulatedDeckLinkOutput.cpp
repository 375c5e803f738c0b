/*
 * Imitates the playback half of a card: frames wait in a queue sorted by display time, and a clock
 * thread puts the newest due one on the wire at each tick. A client enables a mode, creates and
 * schedules frames, then starts playback; each frame comes back through the completion callback
 * when it is replaced, skipped or flushed. Device objects, keyers and configurations are thin
 * handles that share one output and one set of faults, which tests can change to make chosen calls
 * fail. `lock_` guards the playback state and `clockLock_` only the stop request; callbacks run
 * with neither held.
 */
#include "DeckLinkBridge/SimulatedDeckLinkOutput.h"

#include "DeckLinkBridge/ThreadPriority.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace dlb {

namespace {

// Adds itself to a shared count for as long as it exists, so a test can tell whether frames have
// leaked.
class SimulatedFrame final : public VideoFrame {
public:
    SimulatedFrame(int width, int height, int rowBytes, FourCC format, std::shared_ptr<std::atomic<int>> alive)
        : width_(width), height_(height), rowBytes_(rowBytes), format_(format),
          bytes_(new (std::nothrow) std::uint8_t[size_t(rowBytes) * size_t(height)]), alive_(std::move(alive))
    {
        ++*alive_;
    }
    ~SimulatedFrame() override { --*alive_; }
    std::uint8_t *bytes() override { return bytes_.get(); }
    int width() const override { return width_; }
    int height() const override { return height_; }
    int rowBytes() const override { return rowBytes_; }
    FourCC pixelFormat() const override { return format_; }
    bool valid() const { return bytes_ != nullptr; }

private:
    int width_, height_, rowBytes_;
    FourCC format_;
    std::unique_ptr<std::uint8_t[]> bytes_;
    // Shared rather than a plain reference, since a client may release a frame after the output
    // itself is gone.
    std::shared_ptr<std::atomic<int>> alive_;
};

} // namespace

// ---- devices ---------------------------------------------------------------

struct SimulatedOutputDriver::Entry {
    DeviceSetup setup;
    // Shared by the output and each device object handed out, so a fault set later reaches them
    // all.
    std::shared_ptr<FaultBox> faults = std::make_shared<FaultBox>();
    std::shared_ptr<SimulatedOutput> output;
};

namespace {

class SimulatedKeyer final : public Keyer {
public:
    SimulatedKeyer(std::shared_ptr<SimulatedOutput> output, std::shared_ptr<const FaultBox> faults)
        : output_(std::move(output)), faults_(std::move(faults))
    {
    }
    bool enable(bool external) override
    {
        // Faults are read at each call, not when the keyer is made, so a keyer already in use can
        // begin to refuse.
        if (faults_->get().keyerRefuses)
            return false;
        output_->setKeyer(true, external);
        return true;
    }
    bool setLevel(std::uint8_t) override { return true; }
    void disable() override { output_->setKeyer(false, false); }

private:
    std::shared_ptr<SimulatedOutput> output_;
    std::shared_ptr<const FaultBox> faults_;
};

class SimulatedConfiguration final : public Configuration {
public:
    explicit SimulatedConfiguration(std::shared_ptr<SimulatedOutput> output) : output_(std::move(output)) {}
    bool setFlag(FourCC setting, bool value) override
    {
        // Other settings are refused and change nothing.
        if (setting != setting::sdi444Output)
            return false;
        output_->setSdi444(value);
        return true;
    }

private:
    std::shared_ptr<SimulatedOutput> output_;
};

} // namespace

SimulatedOutputDevice::SimulatedOutputDevice(const SimulatedOutputDriver::DeviceSetup &setup,
                                             std::shared_ptr<SimulatedOutput> output, std::shared_ptr<FaultBox> faults)
    : setup_(setup), output_(std::move(output)), faults_(std::move(faults))
{
}

bool SimulatedOutputDevice::flag(FourCC attribute, bool *value)
{
    // An unknown attribute returns false and leaves `*value` untouched.
    if (attribute == attribute::internalKeying)
        *value = setup_.internalKey;
    else if (attribute == attribute::externalKeying)
        *value = setup_.externalKey;
    else
        return false;
    return true;
}

std::shared_ptr<DeviceOutput> SimulatedOutputDevice::output()
{
    // Checked on every request: a device can lose its output between two calls, while pointers
    // given out earlier stay valid.
    if (!setup_.hasOutput || faults_->get().outputGone)
        return nullptr;
    return output_;
}

std::shared_ptr<Keyer> SimulatedOutputDevice::keyer()
{
    // Having either kind of key is enough for a keyer; `enable` itself does not check which kind
    // the device offers.
    if (!setup_.hasOutput || (!setup_.internalKey && !setup_.externalKey) || faults_->get().keyerMissing)
        return nullptr;
    return std::make_shared<SimulatedKeyer>(output_, faults_);
}

std::shared_ptr<Configuration> SimulatedOutputDevice::configuration()
{
    return setup_.hasOutput ? std::make_shared<SimulatedConfiguration>(output_) : nullptr;
}

std::shared_ptr<SimulatedOutputDevice> SimulatedOutputDevice::make(const SimulatedOutputDriver::DeviceSetup &setup)
{
    // The device and its output must hold the same box, or a fault would show in one and not in
    // the other.
    auto faults = std::make_shared<FaultBox>();
    faults->faults = setup.faults;
    return std::make_shared<SimulatedOutputDevice>(setup, std::make_shared<SimulatedOutput>(setup.modes, faults),
                                                   faults);
}

SimulatedOutputDriver::SimulatedOutputDriver(std::vector<DeviceSetup> setups)
{
    for (DeviceSetup &setup : setups) {
        auto entry = std::make_shared<Entry>();
        entry->faults->faults = setup.faults;
        entry->output = std::make_shared<SimulatedOutput>(setup.modes, entry->faults);
        // Moved last, because the lines above still read `setup.faults` and `setup.modes`.
        entry->setup = std::move(setup);
        entries_.push_back(std::move(entry));
    }
}

SimulatedOutputDriver::~SimulatedOutputDriver() = default;

SimulatedOutputDriver::Mode SimulatedOutputDriver::mode(const char (&id)[5], const std::string &name, int width, int height,
                                            std::int64_t duration, std::int64_t scale, bool interlaced)
{
    Mode m;
    // The array type admits only four characters plus the terminator, so an id of another length
    // does not compile.
    m.mode.id = fourcc(id);
    m.mode.name = name;
    m.mode.width = width;
    m.mode.height = height;
    m.mode.frameDuration = duration;
    m.mode.timeScale = scale;
    m.mode.fieldDominance = interlaced ? FieldDominance::upperFirst : FieldDominance::progressive;
    return m;
}

std::vector<SimulatedOutputDriver::DeviceSetup> SimulatedOutputDriver::standardDevices()
{
    const std::vector<Mode> hd{
        mode("hp50", "720p50", 1280, 720, 1000, 50000, false),
        mode("hp59", "720p59.94", 1280, 720, 1001, 60000, false),
        mode("hp60", "720p60", 1280, 720, 1000, 60000, false),
        mode("Hi50", "1080i50", 1920, 1080, 1000, 25000, true),
        mode("Hi59", "1080i59.94", 1920, 1080, 1001, 30000, true),
        mode("Hp25", "1080p25", 1920, 1080, 1000, 25000, false),
        mode("Hp29", "1080p29.97", 1920, 1080, 1001, 30000, false),
        mode("Hp30", "1080p30", 1920, 1080, 1000, 30000, false),
        mode("Hp50", "1080p50", 1920, 1080, 1000, 50000, false),
        mode("Hp59", "1080p59.94", 1920, 1080, 1001, 60000, false),
        mode("Hp60", "1080p60", 1920, 1080, 1000, 60000, false),
        mode("4k25", "2160p25", 3840, 2160, 1000, 25000, false),
        mode("4k29", "2160p29.97", 3840, 2160, 1001, 30000, false),
        mode("4k30", "2160p30", 3840, 2160, 1000, 30000, false),
    };
    DeviceSetup keyed;
    keyed.displayName = "DeckLink Duo (simulado)";
    keyed.modelName = "DeckLink Duo";
    keyed.internalKey = true;
    keyed.externalKey = true;
    keyed.modes = hd;

    DeviceSetup plain;
    plain.displayName = "DeckLink Mini Monitor (simulado)";
    plain.modelName = "DeckLink Mini Monitor";
    plain.modes = hd;
    for (Mode uhd : {mode("4k50", "2160p50", 3840, 2160, 1000, 50000, false),
                     mode("4k59", "2160p59.94", 3840, 2160, 1001, 60000, false),
                     mode("4k60", "2160p60", 3840, 2160, 1000, 60000, false)}) {
        // These three modes refuse BGRA, so a client has to fall back to 4:2:2 for them.
        uhd.bgra = false;
        uhd.bgraKeying = false;
        plain.modes.push_back(uhd);
    }
    // This device has no keyer, so a query for BGRA with a key must say no in each of its modes,
    // although plain BGRA may still be accepted.
    for (Mode &m : plain.modes)
        m.bgraKeying = false;
    // The order matters: `SimulatedDevice` takes the first entry and relies on it for its keyers.
    return {keyed, plain};
}

std::vector<std::shared_ptr<Device>> SimulatedOutputDriver::devices()
{
    std::vector<std::shared_ptr<Device>> list;
    for (const auto &entry : entries_)
        list.push_back(std::make_shared<SimulatedOutputDevice>(entry->setup, entry->output, entry->faults));
    return list;
}

std::shared_ptr<SimulatedOutput> SimulatedOutputDriver::output(size_t index) const
{
    return index < entries_.size() ? entries_[index]->output : nullptr;
}

void SimulatedOutputDriver::setFaults(size_t index, const Faults &faults)
{
    if (index >= entries_.size())
        return;
    std::lock_guard guard(entries_[index]->faults->lock);
    // Replaces the whole set instead of merging, so passing a default `Faults` clears what was set
    // before.
    entries_[index]->faults->faults = faults;
}

// ---- output ----------------------------------------------------------------

SimulatedOutput::SimulatedOutput(std::vector<SimulatedOutputDriver::Mode> modes, std::shared_ptr<const FaultBox> faults)
    : modes_(std::move(modes)), faults_(std::move(faults))
{
}

// The clock thread has to be joined before the members it uses are destroyed.
SimulatedOutput::~SimulatedOutput() { stopScheduledPlayback(); }

std::vector<OutputMode> SimulatedOutput::displayModes()
{
    std::vector<OutputMode> list;
    for (const auto &m : modes_)
        list.push_back(m.mode);
    return list;
}

bool SimulatedOutput::doesSupportVideoMode(FourCC mode, FourCC pixelFormat, bool keying, bool *supported)
{
    // False means that the question failed. An unknown mode is a valid question: it returns true
    // with `*supported` false.
    if (faults_->get().supportQueryFails)
        return false;
    *supported = false;
    for (const auto &m : modes_)
        if (m.mode.id == mode) {
            if (pixelFormat == kPixelBGRA)
                *supported = keying ? m.bgraKeying : m.bgra;
            else if (pixelFormat == kPixel2vuy)
                *supported = m.yuv && !keying;
        }
    return true;
}

bool SimulatedOutput::setScheduledFrameCompletionCallback(std::shared_ptr<OutputCallback> callback)
{
    // Unregistering with null works even under this fault, so a client can still clean up.
    if (callback && faults_->get().callbackRefused)
        return false;
    std::lock_guard guard(lock_);
    callback_ = std::move(callback);
    return true;
}

bool SimulatedOutput::enableVideoOutput(FourCC mode)
{
    if (faults_->get().enableRefused)
        return false;
    std::lock_guard guard(lock_);
    for (const auto &m : modes_)
        if (m.mode.id == mode) {
            enabled_ = m.mode;
            // The creation budget counts from each enable, so a restarted output gets the full
            // number again.
            framesMade_ = 0;
            return true;
        }
    return false;
}

void SimulatedOutput::disableVideoOutput()
{
    // Must run before the lock is taken: it locks `lock_` itself and waits for the clock thread,
    // which needs that lock too.
    stopScheduledPlayback();
    std::lock_guard guard(lock_);
    enabled_.reset();
    // Frames scheduled without playback ever starting are still here, as the stop returns early in
    // that case; they are released without a callback.
    queue_.clear();
    onWire_.reset();
}

std::shared_ptr<VideoFrame> SimulatedOutput::createVideoFrame(int width, int height, int rowBytes, FourCC pixelFormat)
{
    const int budget = faults_->get().framesBeforeCreateFails;
    {
        std::lock_guard guard(lock_);
        // The row must hold the whole width: 1920 pixels need at least 7680 bytes in BGRA and 3840
        // in 4:2:2. Longer rows are accepted.
        if (!enabled_ || width < 1 || height < 1 || rowBytes < width * (pixelFormat == kPixelBGRA ? 4 : 2))
            return nullptr;
        // A negative budget means no limit; 0 makes the very first creation fail.
        if (budget >= 0 && framesMade_ >= budget)
            return nullptr;
        ++framesMade_;
    }
    // Allocated outside the lock, as a 3840 x 2160 BGRA frame takes about 33 MB and the clock
    // should not wait for it.
    auto frame = std::make_shared<SimulatedFrame>(width, height, rowBytes, pixelFormat, framesAlive_);
    return frame->valid() ? frame : nullptr;
}

bool SimulatedOutput::scheduleVideoFrame(const std::shared_ptr<VideoFrame> &frame, std::int64_t displayTime,
                                         std::int64_t, std::int64_t)
{
    if (!frame)
        return false;
    // Raised before the delay, so a test can see a call that is still in progress.
    ++schedulesInFlight_;
    // Sleeps before taking the lock: a slow schedule call holds up its caller but not the clock.
    if (const int delay = faults_->get().scheduleDelayMs; delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    bool accepted = false;
    {
        std::lock_guard guard(lock_);
        if (enabled_) {
            // Keeps the queue sorted, with equal times in order of arrival. If two frames share a
            // time, `tick` therefore shows the later arrival and drops the earlier one.
            const auto at = std::upper_bound(queue_.begin(), queue_.end(), displayTime,
                                             [](std::int64_t t, const Scheduled &s) { return t < s.time; });
            // Playback need not be running, so a client can fill the queue first. The duration and
            // scale arguments are ignored: times must be in the scale later given to
            // `startScheduledPlayback`.
            queue_.insert(at, Scheduled{frame, displayTime, false});
            accepted = true;
        }
    }
    --schedulesInFlight_;
    return accepted;
}

// The start time and speed are ignored: the clock starts at 0 and runs at normal speed.
bool SimulatedOutput::startScheduledPlayback(std::int64_t, std::int64_t timeScale, double)
{
    if (faults_->get().playbackRefused)
        return false;
    std::lock_guard guard(lock_);
    if (!enabled_ || playing_ || timeScale < 1)
        return false;
    // Set before the thread exists, since `run` and `tick` use it to turn ticks into seconds.
    timeScale_ = timeScale;
    playing_ = true;
    {
        // A request left from the last stop would end the new thread at once. `clockLock_` may be
        // taken inside `lock_` but not the other way round; `run` keeps to this by never holding
        // both.
        std::lock_guard clock(clockLock_);
        stopRequested_ = false;
    }
    clock_ = std::thread([this] { run(); });
    return true;
}

void SimulatedOutput::stopScheduledPlayback()
{
    {
        std::lock_guard clock(clockLock_);
        stopRequested_ = true;
    }
    wake_.notify_all();
    // The join waits for a tick in progress, including its callbacks, so the caller must not hold
    // a lock that those need. A stop made from within such a callback skips it, because a thread
    // cannot join itself.
    if (clock_.joinable() && clock_.get_id() != std::this_thread::get_id())
        clock_.join();
    std::vector<std::shared_ptr<VideoFrame>> flushed;
    std::shared_ptr<OutputCallback> callback;
    {
        std::lock_guard guard(lock_);
        // A repeated stop ends here, so the client is told only once that playback has stopped.
        if (!playing_)
            return;
        playing_ = false;
        if (onWire_) {
            // Saved before the frame is given back, so `lastPicture` still works after the stop.
            capture(*onWire_->frame);
            flushed.push_back(onWire_->frame);
            onWire_.reset();
        }
        // The frame on the wire is returned first, then the waiting ones in display order, all as
        // flushed.
        for (Scheduled &s : queue_)
            flushed.push_back(s.frame);
        queue_.clear();
        callback = callback_;
    }
    // Called without the lock, since a callback may schedule or query this output. `flushed` keeps
    // the frames alive until the loop is done.
    if (callback) {
        for (const auto &frame : flushed)
            callback->scheduledFrameCompleted(frame.get(), Completion::flushed);
        callback->scheduledPlaybackHasStopped();
    }
}

std::uint32_t SimulatedOutput::bufferedVideoFrameCount()
{
    std::lock_guard guard(lock_);
    return std::uint32_t(queue_.size());
}

void SimulatedOutput::run()
{
    // The card's clock is hardware: it does not wait for the host's load.
    pthread_setname_np(pthread_self(), "decklink.sim");
    raiseThreadPriority();
    std::int64_t duration = 1001;
    {
        std::lock_guard guard(lock_);
        // Read once for the whole run: the tick length stays that of the mode enabled at this
        // point.
        if (enabled_)
            duration = enabled_->frameDuration;
    }
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t n = 0;; ++n) {
        // The device's clock never slips: a late wake-up plays the ticks it
        // missed one after another.
        const auto due = start
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(double(n * duration) / double(timeScale_)));
        {
            std::unique_lock clock(clockLock_);
            // The predicate also catches a stop requested before the wait began, which a bare
            // notification would miss.
            if (wake_.wait_until(clock, due, [this] { return stopRequested_; }))
                return;
        }
        // With `paced_` at 3, the tick is held while fewer than 3 frames are queued; at 0 the test
        // is never true. It looks again every millisecond because scheduling does not notify
        // `wake_`. Ticks that fell due meanwhile then run one after another.
        while (bufferedVideoFrameCount() < std::uint32_t(std::max(paced_.load(), 0))) {
            std::unique_lock clock(clockLock_);
            if (wake_.wait_for(clock, std::chrono::milliseconds(1), [this] { return stopRequested_; }))
                return;
        }
        tick(n * duration);
    }
}

// Decides everything under the lock but calls out after releasing it, as the hook and the callback
// may call back into this output. `done` and `shown` keep the frames alive until then.
void SimulatedOutput::tick(std::int64_t now)
{
    std::vector<std::pair<std::shared_ptr<VideoFrame>, Completion>> done;
    std::shared_ptr<OutputCallback> callback;
    std::shared_ptr<VideoFrame> shown;
    std::function<void(VideoFrame &, double)> onShow;
    double shownAt = 0;
    {
        std::lock_guard guard(lock_);
        auto firstLater = queue_.begin();
        // The queue is sorted, so the due frames are those before `firstLater`. If there are none,
        // the wire keeps its picture, which repeats without any completion.
        while (firstLater != queue_.end() && firstLater->time <= now)
            ++firstLater;
        if (firstLater != queue_.begin()) {
            // The newest due frame goes on the wire; older ones never will.
            Scheduled next = *(firstLater - 1);
            // Late means shown at a later tick than its own; this is reported only when the frame
            // leaves the wire.
            next.shownLate = next.time < now;
            for (auto it = queue_.begin(); it != firstLater - 1; ++it)
                done.emplace_back(it->frame, Completion::dropped);
            // The previous frame was in use until now, so its owner may not reuse it before this
            // completion.
            if (onWire_)
                done.emplace_back(onWire_->frame,
                                  onWire_->shownLate ? Completion::displayedLate : Completion::completed);
            // Erasing invalidates the iterators, so `next` and `done` had to be filled first.
            queue_.erase(queue_.begin(), firstLater);
            onWire_ = next;
            ++shown_;
            shown = next.frame;
            shownAt = double(next.time) / double(timeScale_);
            onShow = onShow_;
        }
        callback = callback_;
    }
    // Runs on the clock thread before the completions go out, so a slow hook delays both them and
    // the following ticks.
    if (shown && onShow)
        onShow(*shown, shownAt);
    if (callback)
        for (const auto &[frame, result] : done)
            callback->scheduledFrameCompleted(frame.get(), result);
}

// Copies the frame on the wire for a later read-back; under `lock_`.
void SimulatedOutput::capture(VideoFrame &frame) const
{
    const std::uint8_t *bytes = frame.bytes();
    // An unreadable frame leaves the last captured picture as it was.
    if (!bytes)
        return;
    last_.width = frame.width();
    last_.height = frame.height();
    last_.rowBytes = frame.rowBytes();
    last_.pixelFormat = frame.pixelFormat();
    // The count of frames shown so far, so a reader can tell a new picture from a repeated one.
    last_.serial = shown_;
    last_.fill.assign(bytes, bytes + size_t(frame.rowBytes()) * size_t(frame.height()));
    // Emptied each time, so a picture sent without a key does not keep the key of an earlier one.
    last_.key.clear();
    if (keyerOn_ && frame.pixelFormat() == kPixelBGRA) {
        last_.key.resize(last_.fill.size());
        for (size_t i = 0; i + 3 < last_.fill.size(); i += 4) {
            const std::uint8_t a = last_.fill[i + 3];
            // The key is a grey picture of the alpha: alpha 128 becomes 128, 128, 128 with an
            // opaque fourth byte.
            last_.key[i] = last_.key[i + 1] = last_.key[i + 2] = a;
            last_.key[i + 3] = 255;
        }
    }
}

WirePicture SimulatedOutput::lastPicture() const
{
    std::lock_guard guard(lock_);
    // Frames on the wire are never written by their owner, so reading one
    // here is safe.
    if (onWire_)
        capture(*onWire_->frame);
    return last_;
}

std::uint64_t SimulatedOutput::shownFrames() const
{
    std::lock_guard guard(lock_);
    return shown_;
}

bool SimulatedOutput::playing() const
{
    std::lock_guard guard(lock_);
    return playing_;
}

bool SimulatedOutput::videoEnabled() const
{
    std::lock_guard guard(lock_);
    return enabled_.has_value();
}

bool SimulatedOutput::keyerOn() const
{
    std::lock_guard guard(lock_);
    return keyerOn_;
}

bool SimulatedOutput::keyerExternal() const
{
    std::lock_guard guard(lock_);
    return keyerExternal_;
}

std::optional<bool> SimulatedOutput::sdi444() const
{
    // Empty until a client first sets the option, which tells "never set" from "set to false".
    std::lock_guard guard(lock_);
    return sdi444_;
}

// Counts frames still held by anyone, the client included, not just those in the queue.
int SimulatedOutput::framesAlive() const { return framesAlive_->load(); }

int SimulatedOutput::schedulesInFlight() const { return schedulesInFlight_.load(); }

void SimulatedOutput::setOnShow(std::function<void(VideoFrame &, double)> onShow)
{
    std::lock_guard guard(lock_);
    // `tick` works on its own copy, so the old hook may still be running, or run once more, after
    // this returns.
    onShow_ = std::move(onShow);
}

void SimulatedOutput::setKeyer(bool on, bool external)
{
    std::lock_guard guard(lock_);
    keyerOn_ = on;
    // Turning the keyer off also clears the external mark, so it is never set while the keyer is
    // off.
    keyerExternal_ = on && external;
}

void SimulatedOutput::setSdi444(bool value)
{
    std::lock_guard guard(lock_);
    sdi444_ = value;
}

} // namespace dlb
