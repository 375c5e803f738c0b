#pragma once

#include <QUuid>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;

namespace tvx {

class AudioController;

// One channel in words and numbers: name, input, first input channel,
// stereo, delay; and its removal.
class ChannelInputForm final : public QWidget {
    Q_OBJECT
public:
    ChannelInputForm(AudioController &c, const QUuid &id, bool showName, std::function<void()> onRemove = {},
                     QWidget *parent = nullptr);

    void refresh();

    // The input picker's entries (title, deviceID), in order, for the channel as it is now.
    static std::vector<std::pair<QString, QString>> inputEntries(AudioController &c, const QUuid &id);
    // The input's channel count as the stepper shows it (2 while not known).
    static int channelCount(AudioController &c, const QString &deviceID);

    QComboBox *picker() const { return picker_; }
    QSpinBox *stepper() const { return stepper_; }
    QLabel *stepperTitle() const { return stepperTitle_; }
    QCheckBox *stereo() const { return stereo_; }
    QSlider *delay() const { return delay_; }
    QLabel *delayText() const { return delayText_; }

private:
    AudioController &c_;
    QUuid id_;
    std::function<void()> onRemove_;
    QLineEdit *name_ = nullptr;
    QComboBox *picker_ = nullptr;
    QLabel *stepperTitle_ = nullptr;
    QSpinBox *stepper_ = nullptr;
    QCheckBox *stereo_ = nullptr;
    QSlider *delay_ = nullptr;
    QLabel *delayText_ = nullptr;
};

} // namespace tvx
