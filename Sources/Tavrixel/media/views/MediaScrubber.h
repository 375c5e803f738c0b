#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QSlider;
class QToolButton;

namespace tvx {

class MediaController;

// The playing video's position: a slider that seeks when let go, ten-second
// skips and the elapsed and total time. It asks the player at most four
// times a second, and not at all while it is hidden (its page is not
// shown), while the operator drags it or while the media is paused.
class MediaScrubber final : public QWidget {
    Q_OBJECT
public:
    struct Player {
        std::function<std::pair<double, double>()> position; // (current, duration) in seconds
        std::function<void(double)> seek;
        std::function<bool()> paused;
    };
    static constexpr int pollMs = 250;

    explicit MediaScrubber(Player player, QWidget *parent = nullptr);
    // The controller's media engine and pause flag.
    static Player playerOf(MediaController &c);

    // Reads the position once and shows it (the bar calls it on every change
    // of the controller, which may have paused or resumed the media).
    void rebuild();

    bool polling() const { return timer_.isActive(); }
    bool dragging() const { return dragging_; }
    QSlider *slider() const { return slider_; }
    QLabel *readout() const { return readout_; }
    QToolButton *backButton() const { return back_; }
    QToolButton *forwardButton() const { return forward_; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void poll();
    void display(double current, double duration);
    void updatePolling();
    void skip(double seconds);
    double valueAt(int position) const;

    Player player_;
    QTimer timer_;
    QElapsedTimer sinceRead_;
    bool dragging_ = false;
    double dragValue_ = 0;
    double current_ = 0;
    double safeDuration_ = 0.01;
    QToolButton *back_ = nullptr;
    QSlider *slider_ = nullptr;
    QToolButton *forward_ = nullptr;
    QLabel *readout_ = nullptr;
};

} // namespace tvx
