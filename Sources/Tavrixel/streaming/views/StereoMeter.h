#pragma once

#include "audio/MeterLevel.h"

#include <QWidget>

namespace tvx {

class MeterBar;

// Left above right: two thin horizontal peak meters.
class StereoMeter final : public QWidget {
    Q_OBJECT
public:
    explicit StereoMeter(QWidget *parent = nullptr);

    void setLevel(MeterLevel level);
    MeterBar *left() const { return left_; }
    MeterBar *right() const { return right_; }

private:
    MeterBar *left_ = nullptr;
    MeterBar *right_ = nullptr;
};

} // namespace tvx
