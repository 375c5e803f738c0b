#include "graphics/views/PreviewDriver.h"

#include "graphics/Renderer.h"

namespace tvx {

void keyFromAlpha(QImage &frame)
{
    for (int y = 0; y < frame.height(); ++y) {
        auto *px = reinterpret_cast<quint32 *>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            px[x] = 0xFF000000u | ((px[x] >> 24) * 0x010101u);
    }
}

PreviewDriver::PreviewDriver(Renderer &renderer, QObject *parent)
    : QObject(parent), renderer_(renderer), timer_(QStringLiteral("tavrixel.preview"))
{
}

PreviewDriver::~PreviewDriver() { stop(); }

void PreviewDriver::start()
{
    timer_.start(std::chrono::nanoseconds(0), std::chrono::milliseconds(1000 / 30), [this](long long) { tick(); });
}

void PreviewDriver::stop()
{
    if (timer_.stop())
        timer_.waitIdle();
}

bool PreviewDriver::running() const { return timer_.ticking(); }

void PreviewDriver::setMode(PreviewMode mode)
{
    std::lock_guard guard(lock_);
    mode_ = mode;
}

void PreviewDriver::setVisible(bool visible)
{
    std::lock_guard guard(lock_);
    visible_ = visible;
}

QImage PreviewDriver::shownFrame() const
{
    std::lock_guard guard(lock_);
    return shown_;
}

// The older of the two kept frames, when nobody shows it any more; else a new one.
QImage PreviewDriver::takeBuffer()
{
    QImage buffer;
    {
        std::lock_guard guard(lock_);
        buffer = std::move(previous_);
        previous_ = QImage();
    }
    if (buffer.isNull() || !buffer.isDetached())
        buffer = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    return buffer;
}

void PreviewDriver::tick()
{
    PreviewMode mode;
    {
        std::lock_guard guard(lock_);
        if (pending_ || !visible_)
            return;
        pending_ = true;
        mode = mode_;
    }
    QImage frame = takeBuffer();
    if (frame.isNull()) {
        std::lock_guard guard(lock_);
        pending_ = false;
        return;
    }
    frame.fill(mode == PreviewMode::fill ? QColor(0, 0, 0, 255) : QColor(Qt::transparent));
    const GraphicsState state = renderer_.snapshot();
    {
        // Holding the draw lock, a file read here would stall every output.
        const Renderer::DecodeInBackground decodeLater;
        renderer_.draw(frame, state, renderer_.clock().now());
    }
    if (mode == PreviewMode::key)
        keyFromAlpha(frame);
    {
        std::lock_guard guard(lock_);
        previous_ = std::move(shown_);
        shown_ = frame;
        pending_ = false;
    }
    renders_.fetch_add(1);
    emit frameReady(frame);
}

} // namespace tvx
