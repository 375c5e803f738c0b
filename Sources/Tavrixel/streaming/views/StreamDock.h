#pragma once

#include "streaming/monitor/StreamMonitor.h"
#include "streaming/views/CardFrame.h"

#include <QDateTime>
#include <QUuid>

#include <functional>
#include <map>

class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QVBoxLayout;

namespace tvx {

class StreamController;
class BufferBar;
class ElidedLabel;
class MiniChannelRow;
class MuteButton;
class StatusLamp;
class StereoMeter;
class TileButton;

// The live card: lamp, title with the on-air time, health sentence, the
// blinking REC, the three live tiles, the quality row while the stream runs
// below its target, one row per enabled destination while live, and the mini
// mixer. Holds nothing: it reads the controller and its stream monitor, and
// the tiles call the controller's operations (stopping a live stream asks).
class StreamDock final : public CardFrame {
    Q_OBJECT
public:
    explicit StreamDock(StreamController &c, QWidget *parent = nullptr);

    // The state the lamp shows: the monitor's health while live, else ready
    // with the sources on (a warning while a chosen source has failed), else off.
    StreamHealth state() const;
    QString title(const QDateTime &now) const;
    QString subtitle() const;
    // Lit in the even half-seconds since 1 January 2001 (UTC).
    static bool blinkPhase(const QDateTime &now);

    // The clock of the header; tests hand in their own.
    static std::function<QDateTime()> &clock;
    // One redraw of the header (the half-second step).
    void refreshHeader();

    StatusLamp *lamp() const { return lamp_; }
    QLabel *titleLabel() const { return title_; }
    ElidedLabel *subtitleLabel() const { return subtitle_; }
    // The stream's failures and last news on one line, under the subtitle.
    ElidedLabel *messageLabel() const { return message_; }
    QWidget *recIndicator() const { return rec_; }
    QWidget *recDot() const { return recDot_; }
    QLabel *recText() const { return recText_; }
    TileButton *liveButton() const { return live_; }
    TileButton *recordButton() const { return record_; }
    TileButton *sourcesButton() const { return sources_; }
    QWidget *qualityRow() const { return quality_; }
    QLabel *qualityText() const { return qualityText_; }
    QPushButton *raiseButton() const { return raise_; }
    QWidget *destinationBlock() const { return destinations_; }
    // The rows on screen, in order, by destination id.
    std::vector<QUuid> destinationRowIDs() const;
    QWidget *destinationRow(const QUuid &id) const;
    std::vector<MiniChannelRow *> channelRows() const;
    QSlider *masterGain() const { return masterGain_; }
    MuteButton *masterMute() const { return masterMute_; }
    QLabel *noChannelsHint() const { return noChannels_; }

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void refresh();
    void refreshButtons();
    void refreshQuality();
    void refreshDestinations();
    void refreshMixer();
    void showLevels();
    void scheduleHeader();

    StreamController &c_;
    StatusLamp *lamp_ = nullptr;
    QLabel *title_ = nullptr;
    ElidedLabel *subtitle_ = nullptr;
    ElidedLabel *message_ = nullptr;
    QWidget *rec_ = nullptr;
    QWidget *recDot_ = nullptr;
    QLabel *recText_ = nullptr;
    TileButton *live_ = nullptr;
    TileButton *record_ = nullptr;
    TileButton *sources_ = nullptr;
    QWidget *quality_ = nullptr;
    QLabel *qualityText_ = nullptr;
    QPushButton *raise_ = nullptr;
    QWidget *destinations_ = nullptr;
    QVBoxLayout *destinationRows_ = nullptr;
    std::vector<std::pair<QUuid, QWidget *>> destRows_;
    QVBoxLayout *mixer_ = nullptr;
    std::map<QUuid, MiniChannelRow *> channels_;
    StereoMeter *masterMeter_ = nullptr;
    QSlider *masterGain_ = nullptr;
    MuteButton *masterMute_ = nullptr;
    QLabel *noChannels_ = nullptr;
    QTimer *headerTimer_ = nullptr;
};

} // namespace tvx
