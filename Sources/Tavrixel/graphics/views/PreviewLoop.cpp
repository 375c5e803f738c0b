#include "graphics/views/PreviewLoop.h"

namespace tvx {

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
    {
        std::lock_guard guard(lock_);
        if (pending_ || !visible_)
            return {};
        pending_ = true;
    }
    QImage frame = takeBuffer();
    if (!frame.isNull())
        draw(frame);
    std::lock_guard guard(lock_);
    if (!frame.isNull()) {
        previous_ = std::move(shown_);
        shown_ = frame;
    }
    pending_ = false;
    return frame;
}

} // namespace tvx
