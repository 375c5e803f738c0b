/*
 * Shows a bound number as text and moves it up or down within fixed limits. A press reads the
 * value through the binding, writes the stepped one back and calls refresh(), which reads it
 * again; the owner calls refresh() when the value changes elsewhere.
 */
#include "streaming/views/Stepper.h"

#include "widgets/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace tvx {

Stepper::Stepper(std::function<QString(qint64)> label, Binding<qint64> value, qint64 lo, qint64 hi,
                 std::function<qint64()> step, QWidget *parent)
    : QWidget(parent), text_(std::move(label)), value_(std::move(value)), lo_(lo), hi_(hi), step_(std::move(step))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    label_ = new QLabel(this);
    down_ = new QToolButton(this);
    down_->setIcon(symbol(QStringLiteral("minus")));
    down_->setToolTip(QStringLiteral("Menos"));
    up_ = new QToolButton(this);
    up_->setIcon(symbol(QStringLiteral("plus")));
    up_->setToolTip(QStringLiteral("Mais"));
    row->addWidget(label_);
    row->addWidget(down_);
    row->addWidget(up_);
    row->addStretch();
    connect(down_, &QToolButton::clicked, this, &Stepper::stepDown);
    connect(up_, &QToolButton::clicked, this, &Stepper::stepUp);
    refresh();
}

void Stepper::stepBy(int direction)
{
    const qint64 v = value_();
    // A step below 1 counts as 1, so a press always aims at a new value. With a limit of 51000,
    // 50000 plus 2000 stops at 51000, and the up button then goes grey.
    const qint64 next = std::clamp(v + direction * std::max<qint64>(1, step_()), lo_, hi_);
    if (next != v)
        value_.write(next);
    refresh();
}

void Stepper::refresh()
{
    const qint64 v = value_();
    label_->setText(text_(v));
    down_->setEnabled(v > lo_);
    up_->setEnabled(v < hi_);
}

} // namespace tvx
