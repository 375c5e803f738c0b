#pragma once

#include "widgets/ElidedLabel.h"

#include <QGroupBox>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tvx {

class MediaController;
class MediaScrubber;
class StatusDot;
struct MediaItem;

// What the media player is doing: the on-air light, the current item's name
// (marked when it is a commercial), pause, next and "Tirar"; the items the
// automatic advance skipped, and why; and, while the item is a video, its
// position scrubber.
class NowPlayingBar final : public QGroupBox {
    Q_OBJECT
public:
    explicit NowPlayingBar(MediaController &c, QWidget *parent = nullptr);

    void refresh();
    // The item playing: the playlist first, then the commercials.
    static const MediaItem *currentItem(const MediaController &c);

    QColor lightColor() const;
    QLabel *title() const { return title_; }
    // The media's status: what was skipped, until an item is started by hand.
    QLabel *status() const { return status_; }
    QToolButton *pauseButton() const { return pause_; }
    QToolButton *nextButton() const { return next_; }
    QPushButton *stopButton() const { return stop_; }
    MediaScrubber *scrubber() const { return scrubber_; }

private:
    MediaController &c_;
    StatusDot *light_ = nullptr;
    ElidedLabel *title_ = nullptr;
    QLabel *status_ = nullptr;
    QToolButton *pause_ = nullptr;
    QToolButton *next_ = nullptr;
    QPushButton *stop_ = nullptr;
    QVBoxLayout *rows_ = nullptr;
    MediaScrubber *scrubber_ = nullptr;
};

} // namespace tvx
