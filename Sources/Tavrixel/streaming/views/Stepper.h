#pragma once

#include "widgets/Binding.h"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace tvx {

// A label that shows the stored value as it is, with − and + buttons that
// step it within a closed range (each press is one write).
class Stepper final : public QWidget {
    Q_OBJECT
public:
    Stepper(std::function<QString(qint64)> label, Binding<qint64> value, qint64 lo, qint64 hi,
            std::function<qint64()> step, QWidget *parent = nullptr);

    void refresh();
    void stepUp() { stepBy(+1); }
    void stepDown() { stepBy(-1); }

    QLabel *label() const { return label_; }
    QToolButton *upButton() const { return up_; }
    QToolButton *downButton() const { return down_; }

private:
    void stepBy(int direction);

    std::function<QString(qint64)> text_;
    Binding<qint64> value_;
    qint64 lo_, hi_;
    std::function<qint64()> step_;
    QLabel *label_ = nullptr;
    QToolButton *down_ = nullptr;
    QToolButton *up_ = nullptr;
};

} // namespace tvx
