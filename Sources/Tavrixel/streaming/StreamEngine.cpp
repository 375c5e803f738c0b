/*
 * Runs the picture side of the engine and its start and stop. The video ticker counts frame slots;
 * gridTick turns a slot into a time and fills the slots a late tick skipped, then videoTick mixes
 * the programme, burns the graphics in, has the 9:16 picture made from the result and feeds
 * encoders and recorders. Control calls change the shared fields under lock_, and a tick copies
 * them once at its beginning, so a change made meanwhile shows in the next picture. The time
 * origin must be set before the grid, which is measured from it.
 */
#include "streaming/StreamEngine.h"

#include "core/CallTrace.h"
#include "core/SoundPriority.h"
#include "core/SteadyTicker.h"
#include "devices/CaptureHub.h"
#include "devices/FrameSlot.h"
#include "devices/StripeWorkers.h"
#include "graphics/Frame.h"
#include "graphics/renderer/GraphicsBus.h"
#include "graphics/renderer/Renderer.h"
#include "streaming/AACEncoder.h"
#include "streaming/H264Encoder.h"
#include "streaming/PictureOps.h"
#include "streaming/PictureScaler.h"
#include "streaming/RTMPPublisher.h"
#include "streaming/Recorder.h"
#include "streaming/RecordingYield.h"
#include "streaming/YuvPicture.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tvx {

namespace {

PixelView viewOf(Frame &frame)
{
    return {frame.bits(), frame.width(), frame.height(), frame.bytesPerLine()};
}

// PixelView carries a writable pointer, so the const is cast away here: a view made from a const
// picture may serve as a source, never as a target.
PixelView viewOf(const Frame &frame)
{
    return {const_cast<std::uint8_t *>(frame.bits()), frame.width(), frame.height(), frame.bytesPerLine()};
}

// constBits() matters: bits() on a shared QImage would detach it, copying all its pixels. The view
// owns nothing, so the image must outlive it.
PixelView viewOf(const QImage &image)
{
    return {const_cast<std::uint8_t *>(image.constBits()), image.width(), image.height(), int(image.bytesPerLine())};
}

// Fractions of a nanosecond are cut off: 1/30 s becomes 33333333 ns.
std::chrono::nanoseconds seconds(double s)
{
    return std::chrono::nanoseconds(qint64(s * 1e9));
}

} // namespace

// Sizes and rate are clamped as 64-bit values before narrowing, so an oversized setting ends at
// the limit instead of wrapping: a width of 100000 gives 16384. A rate of zero or below can still
// pass; the code that divides by it raises it to 1 first.
StreamEngine::VideoConfig StreamEngine::VideoConfig::from(const StreamSettings &s, bool verticalShown)
{
    VideoConfig c;
    c.width = int(std::clamp<qint64>(s.width, 0, 16384));
    c.height = int(std::clamp<qint64>(s.height, 0, 16384));
    c.fps = int(std::clamp<qint64>(s.fps, -1000, 1000));
    c.burnGraphics = s.burnGraphics;
    c.vertical = s.vertical;
    c.bitrateMode = s.bitrateMode;
    const bool verticalDestination = std::any_of(s.destinations.begin(), s.destinations.end(), [](const StreamDestination &d) {
        return d.enabled && d.format == StreamFormat::vertical;
    });
    c.needVertical = s.recordVertical || verticalDestination || verticalShown;
    return c;
}

// The renderer is kept by reference and must outlive the engine; its clock is the one all times
// here come from. One helper thread plus the caller makes two stripes, which is why there are two
// sets of scalers: raising the number of workers needs more of them.
StreamEngine::StreamEngine(Renderer &renderer)
    : renderer_(renderer),
      hub_(std::make_unique<CaptureHub>([this](const QString &key, const std::vector<std::vector<float>> &channels) {
          mixer_.push(key, channels);
      })),
      statSince_(renderer.clock().now()),
      scalers_{std::make_unique<StripeScalers>(), std::make_unique<StripeScalers>()},
      stripes_(std::make_unique<StripeWorkers>(1, "tavrixel.video")),
      hConverter_(std::make_unique<YuvConverter>()), vConverter_(std::make_unique<YuvConverter>()),
      yield_(std::make_unique<RecordingYield>()),
      videoTicker_(std::make_unique<SteadyTicker>(QStringLiteral("tavrixel.stream.video"), SerialWorker::Home::qtPool)),
      audioTicker_(std::make_unique<SteadyTicker>(QStringLiteral("tavrixel.stream.audio"))),
      adaptTicker_(std::make_unique<SteadyTicker>(QStringLiteral("tavrixel.stream.adapt"))),
      opener_(std::make_unique<SerialWorker>(QStringLiteral("tavrixel.stream.open")))
{
    calltrace::note(QStringLiteral("streamEngine.build"));
    // The tick feeds the headphones' short queue: it must not wait behind the pictures.
    audioTicker_->post([] { raiseToSoundPriority(); });
    finishing_ = std::make_shared<Finishing>();
}

StreamEngine::~StreamEngine()
{
    // An opening still under way finds its destination gone and makes nothing.
    stopAllPublishers({}, CallSite::here());
    // Drained before the tickers stop, because the opener's jobs wait on the video ticker.
    opener_->waitIdle();
    hub_->stopAll();
    videoTicker_->stop();
    audioTicker_->stop();
    adaptTicker_->stop();
    videoTicker_->waitIdle();
    audioTicker_->waitIdle();
    adaptTicker_->waitIdle();
    std::shared_ptr<Recorder> h, v;
    {
        // Moved out under the lock but released after it, so no recorder is torn down while
        // another thread waits for lock_.
        std::lock_guard guard(lock_);
        h = std::move(recH_);
        v = std::move(recV_);
    }
    // Recorders finish their files as they go; one still writing after the
    // limit is closed as it stands.
    h.reset();
    v.reset();
    if (!waitForRecordings(limitMs_.load()))
        cutRecordings();
    opener_->waitIdle(); // the recorders it releases
}

double StreamEngine::now() const { return renderer_.clock().now(); }

void StreamEngine::configure(const VideoConfig &config)
{
    // Decoded before the tick can see them: it never reads a file.
    renderer_.image(config.vertical.bgImagePath);
    renderer_.image(config.vertical.overlayImagePath);
    int oldFps;
    {
        std::lock_guard guard(lock_);
        // The old rate is read in the same lock as the swap, so the comparison below is with
        // exactly the configuration replaced. A new size needs no restart: the next tick takes
        // buffers of that size.
        oldFps = config_.fps;
        config_ = config;
    }
    if (oldFps != config.fps && running_)
        restartVideoTimer();
}

StreamEngine::VideoConfig StreamEngine::config() const
{
    std::lock_guard guard(lock_);
    return config_;
}

// What was on air becomes the picture to fade from, at full strength. If a fade from A to B is
// half done when C arrives, A is dropped at once and the new fade runs from B to C.
void StreamEngine::setProgram(std::shared_ptr<FrameSlot> slot, double fade)
{
    const double t = now();
    // Declared before the guard, so it is destroyed after the unlock: the last reference to a slot
    // is never released under lock_. The same order of declarations is used in stop() and
    // videoTick().
    std::shared_ptr<FrameSlot> dropped;
    std::lock_guard guard(lock_);
    dropped = std::move(previous_);
    previous_ = std::move(program_);
    program_ = std::move(slot);
    fadeStart_ = t;
    fadeDuration_ = fade;
}

void StreamEngine::resetClock()
{
    t0_ = now();
}

void StreamEngine::start()
{
    if (running_)
        return;
    running_ = true;
    // Must come before restartVideoTimer(), which measures the new grid's base from this origin.
    resetClock();
    // These fields belong to the audio thread, so they are reset by a job there, queued before the
    // ticker starts.
    audioTicker_->post([this] {
        producedFrames_ = 0;
        accL_.clear();
        accR_.clear();
        mixer_.dropBacklog();  // the sources kept pushing while the engine was stopped
    });
    restartVideoTimer();
    // The first tick comes after 50 ms, the following ones 10 ms apart.
    audioTicker_->start(seconds(0.05), seconds(0.01), [this](qint64) { audioTick(); });
    adaptTicker_->start(seconds(1.0), seconds(1.0), [this](qint64) { adaptTick(); });
}

void StreamEngine::afterNextTick(std::function<void()> then)
{
    std::lock_guard guard(lock_);
    afterTick_.push_back(std::move(then));
}

void StreamEngine::restartVideoTimer()
{
    videoTicker_->stop();
    int fps;
    {
        std::lock_guard guard(lock_);
        fps = config_.fps;
    }
    fps = std::max(fps, 1);
    // A new grid starts now; jobs run before the next tick.
    const qint64 base = std::max<qint64>(0, qint64((now() - t0_.load()) * 1000.0));
    // Slot -1 as the last one run means the new grid has no gap to fill, so a change of rate or a
    // restart repeats no pictures.
    videoTicker_->post([this, base, fps] { grid_ = Grid{base, fps, -1}; });
    videoTicker_->start(std::chrono::nanoseconds(0), seconds(1.0 / fps), [this](qint64 slot) { gridTick(slot); });
}

void StreamEngine::stop()
{
    stopAllPublishers({}, CallSite::here());
    videoTicker_->stop();
    audioTicker_->stop();
    adaptTicker_->stop();
    running_ = false;
    {
        std::vector<std::function<void()>> dropped;
        std::lock_guard guard(lock_);
        dropped.swap(afterTick_);
    }
    // The converters are used by the video thread without a lock, so they are cleared by a job on
    // that thread and not from here.
    videoTicker_->post([this] {
        hConverter_->forget();
        vConverter_->forget();
    });
    std::shared_ptr<const Frame> h, v;
    std::lock_guard guard(lock_);
    h = std::move(lastH_);
    v = std::move(lastV_);
}

// A pool serves one size and is replaced when another is asked for. The programme, the 9:16
// picture and the fade's scratch picture therefore have a pool each; sharing one would rebuild it
// on each change of size within a tick. May return null, and callers then go without the picture.
std::shared_ptr<Frame> StreamEngine::makeBuffer(std::shared_ptr<FramePool> &pool, int width, int height)
{
    if (!pool || pool->width() != width || pool->height() != height)
        pool = FramePool::make(width, height);
    return pool ? pool->take() : nullptr;
}

// Goes round the grid: the picture carries the time elapsed since the origin, and no skipped slots
// are looked for.
void StreamEngine::runVideoTick() { videoTick(qint64((now() - t0_.load()) * 1000.0)); }
void StreamEngine::runVideoTick(qint64 slot) { gridTick(slot); }
void StreamEngine::runAudioTick() { audioTick(); }
void StreamEngine::runAdaptTick() { adaptTick(); }

void StreamEngine::gridTick(qint64 slot)
{
    std::shared_ptr<H264Encoder> hEnc, vEnc;
    std::shared_ptr<Recorder> recH, recV;
    int fps;
    QSize hSize, vSize;
    {
        std::lock_guard guard(lock_);
        // The grid's own rate comes first, since the configured one may have changed before the
        // new grid is in place. Without a grid, as when ticks are run by hand, the configured rate
        // is used.
        fps = grid_.fps > 0 ? grid_.fps : std::max(config_.fps, 1);
        hSize = QSize(config_.width, config_.height);
        // The same limits as composeVertical() applies, so that the size compared below is the one
        // the next picture will really have.
        vSize = QSize(int(std::clamp<qint64>(config_.vertical.width, 16, 16384)),
                      int(std::clamp<qint64>(config_.vertical.height, 16, 16384)));
        hEnc = hEncoder_;
        vEnc = vEncoder_;
        recH = recH_;
        recV = recV_;
    }
    // Each time is worked out from the slot number, not added to the previous time, so rounding
    // never builds up: at 30 fps slots 1, 2 and 3 fall at 33, 67 and 100 ms.
    const auto at = [&](qint64 n) { return grid_.baseMs + qint64(std::llround(double(n) * 1000.0 / fps)); };
    if (grid_.last >= 0 && slot > grid_.last + 1) {
        // A picture of another size than the next one's is not repeated.
        const YuvPicture h = hConverter_->last(), v = vConverter_->last();
        const auto same = [](const YuvPicture &p, QSize size) { return QSize(p.width(), p.height()) == size; };
        if (!same(h, hSize))
            hEnc = nullptr, recH = nullptr;
        if (!same(v, vSize))
            vEnc = nullptr, recV = nullptr;
        // Beyond a second the machine stood still: the time line jumps
        // instead, but a recording still keeps a picture every second.
        std::vector<qint64> times, taken, skipped;
        // With 30 fps, last slot 9 and current slot 50, slots 10 to 19 are more than a second back
        // and go to the recordings alone, where the yield picks a few; slots 20 to 49 are handled
        // below.
        for (qint64 n = grid_.last + 1; n < slot - fps; ++n)
            if ((recH || recV) && yield_->takesForTheGap(at(n)))
                taken.push_back(at(n));
            else if (recH || recV)
                skipped.push_back(at(n)); // lost to the stall: counted
        for (qint64 n = std::max(grid_.last + 1, slot - fps); n < slot; ++n)
            times.push_back(at(n));
        for (const qint64 ms : times) {
            if ((!recH && !recV) || recordersTake(hEnc.get(), vEnc.get(), recH.get(), recV.get(), ms))
                taken.push_back(ms);
            else
                skipped.push_back(ms);
        }
        repeatPicture(h, recH.get(), taken, skipped);
        repeatPicture(v, recV.get(), taken, skipped);
        // The encoders get all the times of the last second, including those the recordings gave
        // up.
        if (hEnc)
            hEnc->encode(h, times);
        if (vEnc)
            vEnc->encode(v, times);
    }
    grid_.last = slot;
    // The slot's nominal time is passed on, not the clock's, so a tick that runs late still leaves
    // evenly spaced pictures.
    videoTick(at(slot));
}

void StreamEngine::repeatPicture(const YuvPicture &picture, Recorder *recorder, const std::vector<qint64> &taken,
                                 const std::vector<qint64> &skipped)
{
    if (!recorder)
        return;
    // In one place of the recorder's queue, as for the streams; the yield
    // gave way already, so what it took is kept.
    if (!taken.empty())
        recorder->appendVideo(picture, taken, true);
    for (const qint64 ms : skipped)
        recorder->skipPicture(ms);
}

// One answer serves both recordings. The slower stream decides: backlogs of 3 and 1 count as 3,
// and a missing encoder as 0. One full recorder is enough to count as full.
bool StreamEngine::recordersTake(const H264Encoder *hEnc, const H264Encoder *vEnc, const Recorder *recH,
                                 const Recorder *recV, qint64 ms)
{
    const int streamBacklog = std::max(hEnc ? hEnc->backlog() : 0, vEnc ? vEnc->backlog() : 0);
    const bool recorderFull = (recH && recH->full()) || (recV && recV->full());
    return yield_->recordersTake(streamBacklog, recorderFull, ms);
}

// The bounds come from the stripe number, so the parts meet without gap or overlap: 1081 rows in
// two stripes give 0 to 540 and 540 to 1081. Empty stripes are left out. The work runs on two
// threads at once and may write only its own rows.
void StreamEngine::inStripes(int height, const std::function<void(StripeScalers &, int first, int end)> &work)
{
    stripes_->run([&](int stripe, int count) {
        const int first = height * stripe / count, end = height * (stripe + 1) / count;
        if (first < end)
            work(*scalers_[size_t(stripe)], first, end);
    });
}

void StreamEngine::videoTick(qint64 ms)
{
    // Taken before the lock, so time spent waiting for it counts towards the tick's duration.
    const double tickStart = now();
    VideoConfig config;
    std::shared_ptr<FrameSlot> program, previous;
    double fadeStart, fadeDuration;
    std::shared_ptr<H264Encoder> hEnc, vEnc;
    std::shared_ptr<Recorder> recH, recV;
    {
        std::lock_guard guard(lock_);
        config = config_;
        program = program_;
        previous = previous_;
        fadeStart = fadeStart_;
        fadeDuration = fadeDuration_;
        hEnc = hEncoder_;
        vEnc = vEncoder_;
        recH = recH_;
        recV = recV_;
    }
    // Read after the fade's start was copied, so progress does not begin below zero even if
    // setProgram() ran just before the copy.
    const double t = now();
    // An attached encoder or recorder keeps the 9:16 version going even when the configuration no
    // longer asks for it.
    const bool wantVertical = config.needVertical || vEnc || recV;

    std::shared_ptr<Frame> frame = makeBuffer(hPool_, config.width, config.height);
    if (frame) {
        const PixelView out = viewOf(*frame);
        const double p = fadeDuration > 0 ? (t - fadeStart) / fadeDuration : 1.0;
        const QImage current = program ? program->buffer() : QImage();
        const QImage before = p < 1.0 && previous ? previous->buffer() : QImage();
        // Eases in and out: a quarter of the way gives 0.125, half gives 0.5, three quarters
        // 0.875.
        const double eased = p < 0.5 ? 2 * p * p : 1 - (2 - 2 * p) * (2 - 2 * p) / 2;
        // Two pictures of one size are mixed first, then stretched once.
        const bool mixFirst = p < 1.0 && isBgra(current) && isBgra(before) && current.size() == before.size();
        const bool mixInPlace = mixFirst && current.size() == QSize(out.width, out.height);
        // Scratch holds the incoming picture stretched to the output size when the two sources
        // differ, or the mix at source size when they match but the output does not. A cut, a
        // finished fade and a mix straight into the output need none.
        const std::shared_ptr<Frame> scratch =
            !mixFirst && p < 1.0 ? makeBuffer(tmpPool_, config.width, config.height)
            : mixFirst && !mixInPlace ? makeBuffer(tmpPool_, current.width(), current.height())
                                      : nullptr;
        std::shared_ptr<const Frame> graphics;
        if (config.burnGraphics)
            graphics = renderer_.bus().frame(config.width, config.height);
        // A pass of its own, finished before scaling starts: a stripe of the output may draw on
        // mixed rows that the other thread is making.
        if (mixFirst && scratch) {
            const PixelView mixed = viewOf(*scratch);
            inStripes(mixed.height, [&](StripeScalers &, int first, int end) {
                blend(mixed.rows(first, end), viewOf(before).rows(first, end), viewOf(current).rows(first, end), eased);
            });
        }
        inStripes(out.height, [&](StripeScalers &scalers, int first, int end) {
            if (mixInPlace) {
                blend(out.rows(first, end), viewOf(before).rows(first, end), viewOf(current).rows(first, end), eased);
            } else if (mixFirst) {
                if (scratch)
                    scalers.programme.scale(viewOf(*scratch), out, std::nullopt, {first, end});
                else
                    fillOpaqueBlack(out.rows(first, end));
            } else if (p < 1.0) {
                // Sources of different size are each stretched to the output, then the incoming
                // one is blended over the outgoing. Without a scratch buffer the outgoing picture
                // stays until the fade is over.
                scalers.previous.scale(before, out, std::nullopt, {first, end});
                if (scratch) {
                    scalers.programme.scale(current, viewOf(*scratch), std::nullopt, {first, end});
                    blendInto(out.rows(first, end), viewOf(*scratch).rows(first, end), eased);
                }
            } else {
                scalers.programme.scale(current, out, std::nullopt, {first, end});
            }
            // Laid on after the mix, so the graphics keep full strength during a fade.
            if (graphics)
                compositeOver(out.rows(first, end), viewOf(*graphics).rows(first, end));
        });
        {
            // Published once the pixels are finished; from here on the frame is only read, also by
            // the 9:16 composition below.
            std::lock_guard guard(lock_);
            lastH_ = frame;
        }
        ++renderedFrames_;
        // Asked once per picture and used for both versions, so the two recordings skip the same
        // moments.
        const bool take = (!recH && !recV) || recordersTake(hEnc.get(), vEnc.get(), recH.get(), recV.get(), ms);
        feedVideo(*frame, *hConverter_, hEnc.get(), recH.get(), take, ms);
        if (wantVertical) {
            if (std::shared_ptr<Frame> vertical = composeVertical(*frame, config)) {
                {
                    std::lock_guard guard(lock_);
                    lastV_ = vertical;
                }
                feedVideo(*vertical, *vConverter_, vEnc.get(), recV.get(), take, ms);
            }
        } else {
            std::shared_ptr<const Frame> old;
            std::lock_guard guard(lock_);
            old = std::move(lastV_);
        }
    }

    std::vector<std::function<void()>> waiting;
    {
        std::lock_guard guard(lock_);
        // Swapped out and run without the lock, so a callback may call the engine again. One that
        // calls afterNextTick() waits for the following tick.
        waiting.swap(afterTick_);
    }
    for (const std::function<void()> &then : waiting)
        then();

    const double d = (now() - tickStart) * 1000.0;
    std::lock_guard guard(lock_);
    ++statFrames_;
    statSumMs_ += d;
    statMaxMs_ = std::max(statMaxMs_, d);
    // Late means longer than one frame period, 33.3 ms at 30 fps; the callbacks run above are
    // included.
    if (d > 1000.0 / std::max(config_.fps, 1))
        ++statLate_;
}

// For 60 ticks in 2 s that took 600 ms together, this gives 30 fps and an average of 10 ms. The
// elapsed time is held to at least a millisecond, so two calls at the same instant do not divide
// by zero.
StreamEngine::VideoStats StreamEngine::takeVideoStats()
{
    const double t = now();
    std::lock_guard guard(lock_);
    VideoStats s;
    s.avgMs = statFrames_ >= 1 ? statSumMs_ / statFrames_ : 0;
    s.fps = statFrames_ / std::max(t - statSince_, 0.001);
    s.maxMs = statMaxMs_;
    s.late = statLate_;
    statFrames_ = 0;
    statSumMs_ = 0;
    statMaxMs_ = 0;
    statLate_ = 0;
    statSince_ = t;
    return s;
}

std::shared_ptr<const Frame> StreamEngine::lastH() const
{
    std::lock_guard guard(lock_);
    return lastH_;
}

std::shared_ptr<const Frame> StreamEngine::lastV() const
{
    std::lock_guard guard(lock_);
    return lastV_;
}

StreamEngine::MultiviewInfo StreamEngine::multiviewInfo() const
{
    std::lock_guard guard(lock_);
    return multiviewInfo_;
}

void StreamEngine::setMultiviewInfo(MultiviewInfo info)
{
    std::lock_guard guard(lock_);
    // The swap leaves the old value in the parameter, which is freed after the lock is released.
    std::swap(multiviewInfo_, info);
}

// Nothing says here that the 9:16 picture is shown, so it is composed only when recorded, sent to
// an enabled destination, or still has an encoder or recorder attached.
void StreamEngine::applySettings(const StreamSettings &settings)
{
    configure(VideoConfig::from(settings));
    mixer_.configure(settings.channels, settings.masterDB, settings.masterMuted, settings.limiterOn,
                     settings.limiterCeilingDB);
}

// Does more than its name says: stop() also ends the publishers, drops the waiting callbacks and
// forgets the last frames.
void StreamEngine::stopTimers()
{
    calltrace::note(QStringLiteral("streamEngine.stopTimers"));
    stop();
}

void StreamEngine::closeAllFeeds()
{
    calltrace::note(QStringLiteral("streamEngine.closeAllFeeds"));
    hub_->stopAll();
}

} // namespace tvx
