#pragma once

#include "audio/MeterLevel.h"

#include <QWidget>

namespace tvx {

class MeterBar;
class StreamMonitor;

// One line of master level: "Master" and two thin horizontal meters, left
// above right, following the stream monitor.
class MasterMeterRow final : public QWidget {
    Q_OBJECT
public:
    explicit MasterMeterRow(const StreamMonitor &monitor, QWidget *parent = nullptr);

    MeterBar *left() const { return left_; }
    MeterBar *right() const { return right_; }

private:
    void setLevel(MeterLevel level);

    MeterBar *left_ = nullptr;
    MeterBar *right_ = nullptr;
};

} // namespace tvx
