#pragma once

#include "core/SteadyTicker.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>

namespace tvx {

class Frame;
class PictureScaler;
class StreamEngine;

// The newest composed programme frame (16:9, or 9:16 when `vertical`), none
// while the engine has none. Called on the monitor's thread.
using FrameSource = std::function<std::shared_ptr<const Frame>(bool vertical)>;

// Shows the programme exactly as the engine composed it. A worker
// "tavrixel.monitor" looks 120 times a second for a new frame (by identity:
// the same frame is never shown twice) and scales a new one to the size on
// screen; the paint only draws that picture. While the view is hidden or its
// window minimised each look ends at once, without asking the engine. A
// frame that stays the newest for a second or more is shown dimmed with its
// age, so a frozen engine never passes for a live picture.
class FrameMonitor final : public QWidget {
    Q_OBJECT
public:
    FrameMonitor(FrameSource source, bool vertical, QWidget *parent = nullptr);
    ~FrameMonitor() override;

    // lastH / lastV of the engine, one lock each.
    static FrameSource engineSource(StreamEngine &engine);

    void setVertical(bool vertical);
    bool vertical() const;

    // Starts the 1/120 s timer on the worker (first look at once); a second
    // call does nothing. The view starts it when first shown.
    void start();
    // Stops the timer; returns after a look that was running has ended, and
    // lets go of the held frames. The picture on screen stays.
    void stop();
    bool running() const { return timer_.ticking(); }

    // One look for a new frame; runs on the worker, callable from tests.
    void tick();

    // The frame on screen now (none before the first).
    std::shared_ptr<const Frame> shownFrame() const;
    // The picture the paint draws (the shown frame at the size on screen).
    QImage picture() const;
    // Whole seconds since the shown frame arrived, once that is 1 s or more;
    // 0 while the picture is fresh or there is none.
    int staleSeconds() const;
    // Whether a hidden view or a minimised window keeps the looks from the engine.
    bool looking() const;

    // Seconds on a steady clock; tests hand in their own.
    static std::function<double()> &clock;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void changeEvent(QEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateFlags();
    QImage scaled(const Frame &frame, QSize target);

    const FrameSource source_;
    QPointer<QWidget> watchedWindow_;

    // Worker only.
    std::unique_ptr<PictureScaler> scaler_;

    mutable std::mutex lock_; // everything below
    bool vertical_ = false;
    bool active_ = false;  // the view is shown
    bool visible_ = true;  // its window is not minimised
    QSize target_;         // device pixels of the picture on screen
    std::shared_ptr<const Frame> shown_;
    std::shared_ptr<const Frame> previous_;
    QImage picture_;
    QImage spare_; // the picture before, reused when nobody holds it
    double arrivedAt_ = 0;
    int staleShown_ = 0;

    SteadyTicker timer_; // last: its thread ends before the fields it ticks on go
};

} // namespace tvx
