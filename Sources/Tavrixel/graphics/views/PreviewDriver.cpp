/*
 * Turns the renderer's state into preview frames on the loop's worker. Each tick takes the mode, a
 * snapshot and the clock time, lets the loop draw only if the picture may differ from the one
 * shown, and emits what the loop returns. The mode and the counters are atomic because other
 * threads use them, while stillShown_ belongs to the ticks.
 */
#include "graphics/views/PreviewDriver.h"

#include "graphics/renderer/Renderer.h"

namespace tvx {

void keyFromAlpha(QImage &frame)
{
    for (int y = 0; y < frame.height(); ++y) {
        auto *px = reinterpret_cast<quint32 *>(frame.scanLine(y));
        // Works on 32-bit ARGB pixels: 0x80402010 has alpha 0x80 and becomes 0xFF808080.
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
    // The loop calls `changed` before the drawing lambda, so both use the same mode, state and
    // time even if setMode() runs in between.
    PreviewMode mode{};
    GraphicsState state;
    double now = 0;
    const auto changed = [&] {
        mode = mode_;
        quint64 revision = 0;
        state = renderer_.snapshot(&revision);
        now = renderer_.clock().now();
        // A settled picture stays until the mode or the state changes: drawn once.
        const bool blank = drawsNothingFrom(state, now);
        // A blank picture ignores the revision: edits from 7 to 8 with everything out compare
        // equal, but a new mode still redraws.
        const Still still{mode, blank ? 0 : revision};
        const bool settled = blank || settledFrom(state, now);
        const bool same = settled && stillShown_ == still;
        // A moving picture clears the record, so the first settled tick after it draws the final
        // frame and the following ones are skipped.
        stillShown_ = settled ? std::optional(still) : std::nullopt;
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
        draws_.fetch_add(1);
    });
    if (shown.isNull())
        return;
    renders_.fetch_add(1);
    emit frameReady(shown);
}

} // namespace tvx
