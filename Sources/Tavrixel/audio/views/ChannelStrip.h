#pragma once

#include "audio/views/StripFrame.h"
#include "audio/MeterLevel.h"

#include <QUuid>

#include <optional>

class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace tvx {

class AudioController;
class DBReadout;
class ElidedLineEdit;
class LiveDB;
class MeterBar;
class VerticalFader;

// One mixer channel: name, source, meters, fader, pan, mute, PFL and its
// input settings. Dragging the fader or the pan changes only the running
// mixer; the settings are written once, when the drag ends.
class ChannelStrip final : public StripFrame {
    Q_OBJECT
public:
    ChannelStrip(AudioController &c, const QUuid &id, QWidget *parent = nullptr);

    QUuid id() const { return id_; }
    void setLevel(MeterLevel level);
    void setFaderHeight(int height);
    void refresh();

    VerticalFader *fader() const { return fader_; }
    QPushButton *muteButton() const { return mute_; }
    QPushButton *pflButton() const { return pfl_; }
    QToolButton *settingsButton() const { return settings_; }
    QSlider *pan() const { return pan_; }
    QLabel *source() const { return source_; }
    DBReadout *readout() const { return readout_; }
    // The input settings, open while the settings button is down; none otherwise.
    QWidget *settingsPopup() const { return popup_; }

    // "Entrada", or the whole milliseconds of a delay ("120 ms").
    static QString settingsLabel(double delayMs);

private:
    void toggleSettings();

    AudioController &c_;
    QUuid id_;
    LiveDB *live_ = nullptr;
    std::optional<double> livePan_;
    ElidedLineEdit *name_ = nullptr;
    QLabel *source_ = nullptr;
    MeterBar *left_ = nullptr;
    MeterBar *right_ = nullptr;
    VerticalFader *fader_ = nullptr;
    DBReadout *readout_ = nullptr;
    QSlider *pan_ = nullptr;
    QPushButton *mute_ = nullptr;
    QPushButton *pfl_ = nullptr;
    QToolButton *settings_ = nullptr;
    QWidget *popup_ = nullptr;
};

// A small square toggle ("M", "PFL", "LIM") filled with its tint.
void tintButton(QPushButton *button, const QColor &tint);

} // namespace tvx
