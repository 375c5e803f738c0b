/*
 * Ties a slider with whole-number positions to a double in a range, with a title before it and the
 * formatted value after it. Moving the slider turns its position into a value, shows it and writes
 * it to the binding. In the other direction, refresh reads the binding and moves the handle
 * without writing back, so it must be called when the value changes elsewhere.
 */
#include "widgets/LabeledSlider.h"

#include "widgets/ViewStyle.h"
#include "widgets/WheelGuard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace tvx {

LabeledSlider::LabeledSlider(const QString &title, Binding<double> value, double lo, double hi,
                             const QString &format, QWidget *parent)
    : QWidget(parent), value_(std::move(value)), lo_(std::min(lo, hi)), hi_(std::max(lo, hi)), format_(format)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    title_ = new QLabel(title, this);
    // Titles line up at 110 px; a desktop's larger text widens one rather than cut it.
    title_->setFixedWidth(std::max(110, title_->sizeHint().width()));
    title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, steps);
    slider_->setTracking(true);
    // A narrow column would squeeze the groove down to its handle, which can
    // then neither be read nor dragged; the column scrolls instead.
    slider_->setMinimumWidth(minimumSliderWidth);
    WheelGuard::guard(slider_);
    valueLabel_ = new QLabel(this);
    valueLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont digits = view::captionFont();
    digits.setStyleHint(QFont::Monospace);
    valueLabel_->setFont(digits);
    // Wide enough for the widest value, whatever the desktop's font.
    const QFontMetrics metrics(digits);
    int widest = 0;
    for (double v : {lo_, hi_, (lo_ + hi_) / 2})
        widest = std::max(widest, metrics.horizontalAdvance(formatted(format_, v)));
    valueLabel_->setFixedWidth(std::max(64, widest + 2 * valueLabel_->margin() + 2));
    row->addWidget(title_);
    row->addWidget(slider_, 1);
    row->addWidget(valueLabel_);

    connect(slider_, &QSlider::valueChanged, this, [this](int) {
        const double v = sliderValue();
        valueLabel_->setText(formatted(format_, v));
        value_.write(v);
    });
    refresh();
}

QString LabeledSlider::formatted(const QString &format, double v)
{
    // The format is a printf pattern and must take exactly one double: "%.1f" shows 2.5 as "2.5".
    return QString::asprintf(format.toUtf8().constData(), v);
}

int LabeledSlider::positionFor(double v) const
{
    // An empty range would divide by zero, and a value that isn't finite has no position; both put
    // the handle at the start.
    if (!(hi_ > lo_) || !std::isfinite(v))
        return 0;
    // In a range of 0 to 10, 2.5 lands a quarter of the way along, and 12 at the end.
    const double p = std::clamp((v - lo_) / (hi_ - lo_), 0.0, 1.0);
    return int(std::lround(p * steps));
}

double LabeledSlider::sliderValue() const
{
    return lo_ + (hi_ - lo_) * double(slider_->value()) / steps;
}

QString LabeledSlider::valueText() const { return valueLabel_->text(); }

void LabeledSlider::refresh()
{
    const double v = value_();
    const int pos = positionFor(v);
    if (slider_->value() != pos) {
        // Without the block, valueChanged would write the value back rounded to the nearest slider
        // position, changing it merely by showing it.
        const QSignalBlocker block(slider_);
        slider_->setValue(pos);
    }
    // Shows the value as the binding holds it, even when the handle had to be rounded or clamped.
    valueLabel_->setText(formatted(format_, v));
}

} // namespace tvx
