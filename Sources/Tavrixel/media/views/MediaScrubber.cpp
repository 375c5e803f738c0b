/*
 * Shows a video's position and lets the operator change it, working through three callbacks held
 * in player_, so that apart from playerOf nothing here touches the controller. A read goes from
 * rebuild to display and then to updatePolling, which decides whether the timer keeps running.
 * Timer ticks, skips, a finished drag and the show event all end in that same rebuild. During a
 * drag dragValue_ takes the place of the player's position, and the seek waits for the release.
 */
#include "media/views/MediaScrubber.h"

#include "controller/MediaController.h"
#include "media/engine/MediaEngine.h"
#include "media/views/DurationText.h"
#include "widgets/Symbols.h"
#include "widgets/ViewStyle.h"
#include "widgets/WheelGuard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace tvx {

namespace {
// Fine enough for long videos: over one hour (3600 s) a step is 0.036 s.
constexpr int steps = 100000;
} // namespace

// The callbacks hold a QPointer, so if the controller is destroyed first they report 0 of 0, drop
// the seek and answer "not paused" instead of using a dangling pointer.
MediaScrubber::Player MediaScrubber::playerOf(MediaController &c)
{
    QPointer<MediaController> ctl(&c);
    return {[ctl]() -> std::pair<double, double> {
                if (!ctl)
                    return {0, 0};
                const MediaEngine::Position p = ctl->engine().position();
                return {p.current, p.duration};
            },
            [ctl](double seconds) {
                if (ctl)
                    ctl->engine().seek(seconds);
            },
            [ctl] { return ctl && ctl->state().paused(); }};
}

MediaScrubber::MediaScrubber(Player player, QWidget *parent) : QWidget(parent), player_(std::move(player))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    back_ = new QToolButton(this);
    back_->setIcon(symbol(QStringLiteral("gobackward.10")));
    back_->setAutoRaise(true);
    back_->setToolTip(QStringLiteral("Voltar 10 s"));
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, steps);
    WheelGuard::guard(slider_);
    forward_ = new QToolButton(this);
    forward_->setIcon(symbol(QStringLiteral("goforward.10")));
    forward_->setAutoRaise(true);
    forward_->setToolTip(QStringLiteral("Avançar 10 s"));
    readout_ = new QLabel(this);
    readout_->setFixedWidth(90);
    readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont digits = view::captionFont();
    digits.setStyleHint(QFont::Monospace);
    readout_->setFont(digits);
    row->addWidget(back_);
    row->addWidget(slider_, 1);
    row->addWidget(forward_);
    row->addWidget(readout_);

    connect(back_, &QToolButton::clicked, this, [this] { skip(-10); });
    connect(forward_, &QToolButton::clicked, this, [this] { skip(10); });
    // Starting from current_ matters when the handle is pressed and let go without moving: the
    // release seeks to dragValue_, which would otherwise be left over from an earlier drag.
    connect(slider_, &QSlider::sliderPressed, this, [this] {
        if (!dragging_)
            dragValue_ = current_;
        dragging_ = true;
        updatePolling();
    });
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        dragValue_ = valueAt(position);
        if (slider_->isSliderDown()) {
            dragging_ = true;
            updatePolling();
            readout_->setText(formatDuration(dragValue_) + QStringLiteral(" / ") +
                              readout_->property("duration").toString());
            return;
        }
        // A click on the groove or a key: a move that ends as it starts.
        player_.seek(dragValue_);
        dragging_ = false;
        rebuild();
    });
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        player_.seek(dragValue_);
        dragging_ = false;
        rebuild();
    });

    // A coarse timer may fire a few percent early, and poll drops a tick that comes under 250 ms
    // after the last read, so the next read would wait a whole extra period.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(pollMs);
    connect(&timer_, &QTimer::timeout, this, &MediaScrubber::poll);
    rebuild();
}

// The inverse of the mapping in display: with a 120 s video, position 25000 gives 120 * 25000 /
// 100000 = 30 s.
double MediaScrubber::valueAt(int position) const { return safeDuration_ * double(position) / steps; }

void MediaScrubber::rebuild()
{
    const auto [current, duration] = player_.position();
    sinceRead_.start();
    display(current, duration);
    updatePolling();
}

void MediaScrubber::poll()
{
    // A late tick may follow another read closely; the player is asked at
    // most once per period whatever the timer does.
    if (sinceRead_.isValid() && sinceRead_.elapsed() < pollMs)
        return;
    rebuild();
}

void MediaScrubber::display(double current, double duration)
{
    current_ = std::isfinite(current) ? current : 0;
    const double total = std::isfinite(duration) ? duration : 0;
    // The floor of 0.01 keeps the division below valid while the duration is zero, unknown or not
    // finite.
    safeDuration_ = total > 0.01 ? total : 0.01;
    const double shown = dragging_ ? dragValue_ : current_;
    if (!dragging_) {
        // Without the blocker, showing a new position would fire valueChanged, which takes a
        // change with the handle up for a click and seeks.
        const QSignalBlocker block(slider_);
        slider_->setValue(int(std::lround(std::clamp(std::min(current_, safeDuration_) / safeDuration_, 0.0, 1.0) * steps)));
    }
    // Kept as text so that the drag handler can write the total without asking the player.
    readout_->setProperty("duration", formatDuration(total));
    readout_->setText(formatDuration(shown) + QStringLiteral(" / ") + formatDuration(total));
}

void MediaScrubber::updatePolling()
{
    // While paused the timer stops, so it takes an outside rebuild to notice that playback has
    // resumed. In the constructor the widget is not yet visible, and polling waits for showEvent.
    const bool wanted = isVisible() && !dragging_ && !(player_.paused && player_.paused());
    if (wanted && !timer_.isActive())
        timer_.start();
    else if (!wanted && timer_.isActive())
        timer_.stop();
}

void MediaScrubber::skip(double seconds)
{
    // Asks the player afresh because current_ may be a poll old: at 42 s, a skip of -10 seeks to
    // 32.
    const auto [current, duration] = player_.position();
    (void)duration;
    player_.seek((std::isfinite(current) ? current : 0) + seconds);
    rebuild();
}

void MediaScrubber::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    rebuild();
}

void MediaScrubber::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    timer_.stop();
}

} // namespace tvx
