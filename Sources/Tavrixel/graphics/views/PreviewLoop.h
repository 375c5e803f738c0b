#pragma once

#include "core/SteadyTicker.h"

#include <QImage>
#include <QSize>

#include <chrono>
#include <functional>
#include <mutex>

namespace tvx {

struct GraphicsState;

// Every layer of `state` is out at media-clock `time` and stays out while the
// state is unchanged: from then on a draw adds nothing to its background. A
// new layer's fade belongs here.
bool drawsNothingFrom(const GraphicsState &state, double time);
// Every layer of `state` at `time` is out, or is a lower third, the logo or a
// verse whose fade has ended: pictures that move only with the state, so
// from then on every draw of the unchanged state gives the same picture.
bool settledFrom(const GraphicsState &state, double time);

// The frames of a preview, drawn at a steady rate on a thread of its own.
// Ticks never overlap and draw nothing while the preview is hidden. Two
// frames are kept and drawn into in turn, so a frame a view may still paint
// is never drawn into.
class PreviewLoop final {
public:
    PreviewLoop(const QString &thread, QSize size, std::chrono::nanoseconds period);
    ~PreviewLoop();
    PreviewLoop(const PreviewLoop &) = delete;
    PreviewLoop &operator=(const PreviewLoop &) = delete;

    // Calls `tick` every period on the thread, the first at once; a second
    // call while running does nothing.
    void start(std::function<void()> tick);
    // Stops the calls; returns once a call that was running has ended.
    void stop();
    // Stops the calls without waiting for one that is running.
    void pause();
    bool running() const;

    void setVisible(bool visible);
    bool visible() const;

    // Has `draw` fill a frame (premultiplied ARGB) and shows it, unless a
    // frame is being drawn or the preview is hidden. Returns the frame shown;
    // null when none was drawn or it is like the one shown, which stays.
    QImage draw(const std::function<void(QImage &frame)> &draw);
    // The same, when `changed` (called first, on the same terms) finds the
    // picture would differ from the one shown; null, and nothing drawn,
    // when it would not.
    QImage draw(const std::function<bool()> &changed, const std::function<void(QImage &frame)> &draw);
    // The frame shown now (null before the first).
    QImage shownFrame() const;

private:
    QImage takeBuffer();

    const QSize size_;
    const std::chrono::nanoseconds period_;

    mutable std::mutex lock_; // pending_, visible_, shown_, previous_
    bool pending_ = false;
    bool visible_ = true;
    QImage shown_;
    QImage previous_;
    SteadyTicker timer_; // last: its thread ends before the fields it ticks on go
};

} // namespace tvx
