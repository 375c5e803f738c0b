#pragma once

#include "church/views/ChurchForm.h"
#include "controller/PageServices.h"

#include <QTime>

#include <optional>

class QLabel;
class QLineEdit;
class QSpinBox;
class QTimer;

namespace tvx {

class LayerButton;

// The service countdown: its kind (a duration or a time of day), texts, the
// automatic hide, the live readout with its corrections while on air, and
// its look (a placed card or full screen over a picture).
class CountdownTab final : public ChurchForm {
    Q_OBJECT
public:
    // `services`: the wall clock the readout counts with.
    CountdownTab(ChurchController &c, PageServices services, QWidget *parent = nullptr);

    // What the readout shows with `remaining` seconds left.
    static QString readout(double remaining, const QString &endText);
    // A time of day as the countdown reads it ("19:00", "7h30", "19");
    // none for a text it cannot read ("25:99", empty).
    static std::optional<QTime> readTimeOfDay(const QString &text);

    // Redraws the readout now, as its timeline does.
    void tick();

    QLabel *readoutLabel() const { return readout_; }
    QLineEdit *timeField() const { return time_; }
    QLabel *timeProblem() const { return timeProblem_; }
    QSpinBox *minutesStepper() const { return minutes_; }
    QSpinBox *secondsStepper() const { return seconds_; }
    LayerButton *onAirButton() const { return onAir_; }
    QTimer *timeline() const { return timeline_; }
    QPushButton *button(const QString &label) const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refreshTab();
    void runTimeline();

    const PageServices services_;
    QWidget *durationRow_ = nullptr;
    QWidget *quickRow_ = nullptr;
    QWidget *timeRow_ = nullptr;
    QSpinBox *minutes_ = nullptr;
    QSpinBox *seconds_ = nullptr;
    QLineEdit *time_ = nullptr;
    QLabel *timeProblem_ = nullptr;
    QWidget *live_ = nullptr;
    QLabel *readout_ = nullptr;
    LayerButton *onAir_ = nullptr;
    QWidget *fullRow_ = nullptr;
    QLabel *background_ = nullptr;
    QPushButton *dropBackground_ = nullptr;
    QWidget *sliders_ = nullptr;
    QTimer *timeline_ = nullptr;
};

} // namespace tvx
