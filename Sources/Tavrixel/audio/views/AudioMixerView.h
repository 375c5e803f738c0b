#pragma once

#include <QScrollArea>
#include <QUuid>
#include <QWidget>

#include <map>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace tvx {

class AudioController;
class ChannelStrip;
class MasterStrip;
class MonitorStrip;

// The row of strips: one per channel (or the add panel when there are none),
// the master and the headphones. Strips are kept by channel id, so an open
// popup or a drag survives other channels coming and going.
class MixerStrips final : public QScrollArea {
    Q_OBJECT
public:
    explicit MixerStrips(AudioController &c, QWidget *parent = nullptr);

    void refresh();
    void showLevels();
    // The fader height for an offered height: max(H − 200, 150).
    static int faderHeightFor(int offered);

    std::vector<ChannelStrip *> channelStrips() const;
    MasterStrip *master() const { return master_; }
    MonitorStrip *phones() const { return phones_; }
    QWidget *emptyPanel() const { return empty_; }

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void applyFaderHeight();

    AudioController &c_;
    QHBoxLayout *row_ = nullptr;
    std::map<QUuid, ChannelStrip *> strips_;
    QWidget *empty_ = nullptr;
    MasterStrip *master_ = nullptr;
    MonitorStrip *phones_ = nullptr;
    int faderHeight_ = 150;
};

// The operator's mixing desk: add a channel, look for devices again, turn the
// signal on; and the strips.
class AudioMixerView final : public QWidget {
    Q_OBJECT
public:
    explicit AudioMixerView(AudioController &c, QWidget *parent = nullptr);

    MixerStrips *strips() const { return strips_; }
    QWidget *signalOffNote() const { return note_; }

private:
    void refresh();

    AudioController &c_;
    MixerStrips *strips_ = nullptr;
    QWidget *note_ = nullptr;
};

} // namespace tvx
