#pragma once

#include <QWidget>

#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace tvx {

class AudioController;

// Every channel as a form, under the add menu and a refresh button.
class AudioInputsSettings final : public QWidget {
    Q_OBJECT
public:
    explicit AudioInputsSettings(AudioController &c, QWidget *parent = nullptr);
    void refresh();

private:
    AudioController &c_;
    QVBoxLayout *forms_ = nullptr;
    std::map<QString, QWidget *> boxes_; // by channel id
};

// The headphone output, its volume, and clearing every PFL.
class MonitorSettings final : public QWidget {
    Q_OBJECT
public:
    explicit MonitorSettings(AudioController &c, QWidget *parent = nullptr);
    void refresh();

    QComboBox *picker() const { return picker_; }
    QSlider *volume() const { return volume_; }
    QLabel *volumeText() const { return volumeText_; }
    QPushButton *clearPfl() const { return clearPfl_; }

private:
    AudioController &c_;
    QComboBox *picker_ = nullptr;
    QSlider *volume_ = nullptr;
    QLabel *volumeText_ = nullptr;
    QPushButton *clearPfl_ = nullptr;
};

// The master limiter and its ceiling.
class LimiterSettings final : public QWidget {
    Q_OBJECT
public:
    explicit LimiterSettings(AudioController &c, QWidget *parent = nullptr);
    void refresh();

    QCheckBox *toggle() const { return toggle_; }
    QWidget *ceilingRow() const { return ceilingRow_; }
    QSlider *ceiling() const { return ceiling_; }
    QLabel *ceilingText() const { return ceilingText_; }

private:
    AudioController &c_;
    QCheckBox *toggle_ = nullptr;
    QWidget *ceilingRow_ = nullptr;
    QSlider *ceiling_ = nullptr;
    QLabel *ceilingText_ = nullptr;
};

// A caption note in the secondary colour, wrapping as needed.
QLabel *audioNote(const QString &text);

} // namespace tvx
