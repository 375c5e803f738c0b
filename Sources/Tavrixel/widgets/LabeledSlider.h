#pragma once

#include "widgets/Binding.h"

#include <QWidget>

class QLabel;
class QSlider;

namespace tvx {

// Title (110 wide), a continuous slider over a closed range and the value
// printed with a printf-style format (64 wide). Writes on every movement.
class LabeledSlider final : public QWidget {
    Q_OBJECT
public:
    LabeledSlider(const QString &title, Binding<double> value, double lo, double hi, const QString &format,
                  QWidget *parent = nullptr);

    void refresh();

    QSlider *slider() const { return slider_; }
    QString valueText() const;
    // The value the slider's position stands for.
    double sliderValue() const;

    static constexpr int steps = 10000;
    // Three handles wide: still read and dragged, and the church page's narrow
    // cards at the smaller window size hold the slider whole.
    static constexpr int minimumSliderWidth = 60;
    static QString formatted(const QString &format, double v);

private:
    int positionFor(double v) const;

    Binding<double> value_;
    double lo_, hi_;
    QString format_;
    QLabel *title_ = nullptr;
    QSlider *slider_ = nullptr;
    QLabel *valueLabel_ = nullptr;
};

} // namespace tvx
