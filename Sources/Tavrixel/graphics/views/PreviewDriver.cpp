#include "graphics/views/PreviewDriver.h"

#include "graphics/renderer/Renderer.h"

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
    : QObject(parent), renderer_(renderer),
      loop_(QStringLiteral("tavrixel.preview"), QSize(width, height), std::chrono::milliseconds(1000 / 30))
{
}

PreviewDriver::~PreviewDriver() { stop(); }

void PreviewDriver::start() { loop_.start([this] { tick(); }); }

void PreviewDriver::stop() { loop_.stop(); }

bool PreviewDriver::running() const { return loop_.running(); }

void PreviewDriver::setMode(PreviewMode mode) { mode_ = mode; }

void PreviewDriver::setVisible(bool visible) { loop_.setVisible(visible); }

QImage PreviewDriver::shownFrame() const { return loop_.shownFrame(); }

void PreviewDriver::tick()
{
    PreviewMode mode{};
    GraphicsState state;
    double now = 0;
    const auto changed = [&] {
        mode = mode_;
        state = renderer_.snapshot();
        now = renderer_.clock().now();
        // With nothing on air the picture stays the mode's empty one: drawn once.
        const bool blank = drawsNothingFrom(state, now);
        const bool same = blank && blankShown_ == mode;
        blankShown_ = blank ? std::optional(mode) : std::nullopt;
        return !same;
    };
    const QImage shown = loop_.draw(changed, [&](QImage &frame) {
        frame.fill(mode == PreviewMode::fill ? QColor(0, 0, 0, 255) : QColor(Qt::transparent));
        {
            // Holding the draw lock, a file read here would stall every output.
            const Renderer::DecodeInBackground decodeLater;
            renderer_.draw(frame, state, now);
        }
        if (mode == PreviewMode::key)
            keyFromAlpha(frame);
    });
    if (shown.isNull())
        return;
    renders_.fetch_add(1);
    emit frameReady(shown);
}

} // namespace tvx
