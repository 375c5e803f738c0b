/*
 * Ties one audio channel's settings to a compact row of controls. The slider and mute key write
 * straight to the channel through its binding, and refresh brings the stored values back to the
 * widgets. Levels take a separate path, from setLevel directly to the meter, without touching the
 * settings.
 */
#include "streaming/views/MiniChannelRow.h"

#include "audio/views/ChannelBinding.h"
#include "widgets/ViewStyle.h"
#include "widgets/WheelGuard.h"
#include "streaming/views/MuteButton.h"
#include "streaming/views/StereoMeter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace tvx {

QSlider *makeGainSlider()
{
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setRange(-600, 120);
    slider->setFixedWidth(80);
    slider->setAttribute(Qt::WA_MacMiniSize);
    WheelGuard::guard(slider);
    return slider;
}

// Rounds to the nearest tenth: -6.04 dB gives -60, which sliderDB reads as -6.0. Values beyond the
// range stop at its ends, so -72 dB gives -600.
int sliderValue(double dB) { return int(std::lround(std::clamp(dB, -60.0, 12.0) * 10)); }

double sliderDB(int value) { return value / 10.0; }

MiniChannelRow::MiniChannelRow(StreamController &c, const QUuid &id, QWidget *parent) : QWidget(parent), c_(c), id_(id)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    name_ = new QLabel;
    name_->setFont(view::caption2Font());
    name_->setFixedWidth(64);
    row->addWidget(name_);
    meter_ = new StereoMeter;
    row->addWidget(meter_, 1);
    gain_ = makeGainSlider();
    row->addWidget(gain_);
    mute_ = new MuteButton;
    row->addWidget(mute_);

    // Every step of a drag reaches the mixer; the saves coalesce.
    connect(gain_, &QSlider::valueChanged, this, [this](int v) {
        if (findChannel(c_, id_))
            bind::field(channelBinding(c_, id_), &AudioChannel::gainDB).write(sliderDB(v));
    });
    connect(mute_, &MuteButton::clicked, this, [this] {
        // The new value is the opposite of the stored one, not of what the key shows.
        if (const auto ch = findChannel(c_, id_))
            bind::field(channelBinding(c_, id_), &AudioChannel::muted).write(!ch->muted);
    });
    refresh();
}

void MiniChannelRow::refresh()
{
    const std::optional<AudioChannel> ch = findChannel(c_, id_);
    const QString name = ch ? ch->name : QString();
    name_->setText(QFontMetrics(name_->font()).elidedText(name, Qt::ElideRight, 64));
    name_->setToolTip(name);
    const double gain = ch ? ch->gainDB : 0.0;
    {
        // Without the blocker, setValue would emit valueChanged and write the rounded value back,
        // so merely showing -6.04 dB would store -6.0.
        const QSignalBlocker quiet(gain_);
        gain_->setValue(sliderValue(gain));
    }
    gain_->setToolTip(QString::asprintf("%+.1f dB", gain));
    mute_->setOn(ch && ch->muted);
}

void MiniChannelRow::setLevel(MeterLevel level) { meter_->setLevel(level); }

} // namespace tvx
