#include "graphics/views/PreviewLoop.h"

#include "church/ChurchGraphics.h"
#include "football/SportsState.h"
#include "graphics/renderer/GraphicsState.h"
#include "media/MediaGraphics.h"

#include <cstring>

namespace tvx {

namespace {

// Out now and heading out: an ease towards 0 never comes back above the threshold.
bool out(const Fade &f, double time) { return !f.shown(time) && !(f.to > Fade::shownThreshold); }

// Holding its last value, or out.
bool settled(const Fade &f, double time)
{
    return !(f.duration > 0) || time - f.start >= f.duration || out(f, time);
}

// Every layer but the lower third, the logo and the verse is out.
bool onlyStillLayers(const GraphicsState &state, double time)
{
    const auto gone = [time](const Fade &f) { return out(f, time); };
    constexpr double goalSeconds = 10;  // longer than any goal animation
    const SportsState &sports = state.part<SportsState>();
    const MediaGraphics &media = state.part<MediaGraphics>();
    const ChurchGraphics &church = state.part<ChurchGraphics>();
    return gone(state.crawl) && gone(state.clock) && gone(sports.ticker) && gone(sports.scorebug)
           && gone(sports.panel) && gone(sports.banner) && !(time - sports.goalAnimStart < goalSeconds)
           && gone(media.fade) && gone(media.sponsors) && gone(media.lframe) && gone(church.lyrics)
           && gone(church.web) && gone(church.countdown) && gone(church.announce) && gone(church.offering);
}

} // namespace

bool drawsNothingFrom(const GraphicsState &state, double time)
{
    return onlyStillLayers(state, time) && out(state.lower, time) && out(state.logo, time)
           && out(state.part<ChurchGraphics>().verse, time);
}

bool settledFrom(const GraphicsState &state, double time)
{
    return onlyStillLayers(state, time) && settled(state.lower, time) && settled(state.logo, time)
           && settled(state.part<ChurchGraphics>().verse, time);
}

PreviewLoop::PreviewLoop(const QString &thread, QSize size, std::chrono::nanoseconds period)
    : size_(size), period_(period), timer_(thread, SerialWorker::Home::qtPool)
{
}

PreviewLoop::~PreviewLoop() { stop(); }

void PreviewLoop::start(std::function<void()> tick)
{
    timer_.start(std::chrono::nanoseconds(0), period_, [tick = std::move(tick)](long long) { tick(); });
}

// Also after a pause: the call a pause left running may still be drawing.
void PreviewLoop::stop()
{
    timer_.stop();
    timer_.waitIdle();
}

void PreviewLoop::pause() { timer_.stop(); }

bool PreviewLoop::running() const { return timer_.ticking(); }

void PreviewLoop::setVisible(bool visible)
{
    std::lock_guard guard(lock_);
    visible_ = visible;
}

bool PreviewLoop::visible() const
{
    std::lock_guard guard(lock_);
    return visible_;
}

QImage PreviewLoop::shownFrame() const
{
    std::lock_guard guard(lock_);
    return shown_;
}

namespace {

bool samePixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.format() != b.format() || a.bytesPerLine() != b.bytesPerLine())
        return false;
    return std::memcmp(a.constBits(), b.constBits(), size_t(a.sizeInBytes())) == 0;
}

} // namespace

// The older of the two kept frames, when nobody shows it any more; else a new one.
QImage PreviewLoop::takeBuffer()
{
    QImage buffer;
    {
        std::lock_guard guard(lock_);
        buffer = std::move(previous_);
        previous_ = QImage();
    }
    if (buffer.isNull() || !buffer.isDetached())
        buffer = QImage(size_, QImage::Format_ARGB32_Premultiplied);
    return buffer;
}

QImage PreviewLoop::draw(const std::function<void(QImage &frame)> &draw)
{
    return this->draw([] { return true; }, draw);
}

QImage PreviewLoop::draw(const std::function<bool()> &changed, const std::function<void(QImage &frame)> &draw)
{
    {
        std::lock_guard guard(lock_);
        if (pending_ || !visible_)
            return {};
        pending_ = true;
    }
    if (!changed()) {
        std::lock_guard guard(lock_);
        pending_ = false;
        return {};
    }
    QImage frame = takeBuffer();
    if (!frame.isNull())
        draw(frame);
    // A picture like the one shown is not shown again: the view paints nothing.
    // Compared outside the lock: only the tick drawing replaces the shown one.
    QImage shown;
    {
        std::lock_guard guard(lock_);
        shown = shown_;
    }
    const bool same = !frame.isNull() && samePixels(frame, shown);
    shown = QImage();
    std::lock_guard guard(lock_);
    pending_ = false;
    if (frame.isNull())
        return {};
    if (same) {
        previous_ = std::move(frame);
        return {};
    }
    previous_ = std::move(shown_);
    shown_ = frame;
    return frame;
}

} // namespace tvx
