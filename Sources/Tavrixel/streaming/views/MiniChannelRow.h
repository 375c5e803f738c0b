#pragma once

#include "audio/MeterLevel.h"

#include <QUuid>
#include <QWidget>

class QLabel;
class QSlider;

namespace tvx {

class StreamController;
class MuteButton;
class StereoMeter;

// One channel in the dock's mini mixer: name, meter, gain and mute. The
// channel is looked up by id at every refresh; a channel that left the
// settings shows empty and ignores the slider and the key.
class MiniChannelRow final : public QWidget {
    Q_OBJECT
public:
    MiniChannelRow(StreamController &c, const QUuid &id, QWidget *parent = nullptr);

    QUuid id() const { return id_; }
    void refresh();
    void setLevel(MeterLevel level);

    QLabel *nameLabel() const { return name_; }
    QSlider *gain() const { return gain_; }
    MuteButton *mute() const { return mute_; }
    StereoMeter *meter() const { return meter_; }

private:
    StreamController &c_;
    QUuid id_;
    QLabel *name_ = nullptr;
    StereoMeter *meter_ = nullptr;
    QSlider *gain_ = nullptr;
    MuteButton *mute_ = nullptr;
};

// A gain slider of the dock: -60 … +12 dB in tenths, mini size, 80 wide,
// the wheel only with focus.
QSlider *makeGainSlider();
int sliderValue(double dB);
double sliderDB(int value);

} // namespace tvx
