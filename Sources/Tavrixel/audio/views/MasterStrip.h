#pragma once

#include "audio/views/StripFrame.h"
#include "audio/MeterLevel.h"

class QPushButton;

namespace tvx {

class AudioController;
class DBReadout;
class LiveDB;
class MeterBar;
class VerticalFader;

// The limiter's gain reduction, hanging from the top: full at 12 dB,
// orange, red past 6 dB.
class ReductionBar final : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setReduction(double db);
    double reduction() const { return reduction_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double reduction_ = 0;
};

// The master: meters, fader, mute, the limiter switch and its reduction.
class MasterStrip final : public StripFrame {
    Q_OBJECT
public:
    explicit MasterStrip(AudioController &c, QWidget *parent = nullptr);

    void setLevels(MeterLevel level, double reduction);
    void setFaderHeight(int height);
    void refresh();

    VerticalFader *fader() const { return fader_; }
    QPushButton *muteButton() const { return mute_; }
    QPushButton *limiterButton() const { return limiter_; }
    ReductionBar *reductionBar() const { return bar_; }

private:
    AudioController &c_;
    LiveDB *live_ = nullptr;
    MeterBar *left_ = nullptr;
    MeterBar *right_ = nullptr;
    VerticalFader *fader_ = nullptr;
    ReductionBar *bar_ = nullptr;
    DBReadout *readout_ = nullptr;
    QPushButton *mute_ = nullptr;
    QPushButton *limiter_ = nullptr;
    double reduction_ = 0;
};

} // namespace tvx
