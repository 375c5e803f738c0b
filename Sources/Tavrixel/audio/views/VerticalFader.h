#pragma once

#include "widgets/Binding.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace tvx {

class LiveDB;

// A dB fader with a tapered travel (the upper range gets more of it). While
// dragged it changes only `live` and calls `onLive` with each new 0.1 dB
// step; the committed value is written once, when the drag or click ends.
// A double click sets 0 dB.
class VerticalFader final : public QWidget {
    Q_OBJECT
public:
    VerticalFader(Binding<double> db, LiveDB *live, std::function<void(double)> onLive, double lo, double hi,
                  QWidget *parent = nullptr);

    // Knob centre, from the top, for a value on a fader `height` tall.
    static double knobY(double db, double lo, double hi, double height);
    // The value at a knob centre `y`, snapped to 0 dB within 0.4 dB and to 0.1 dB steps elsewhere.
    static double valueAt(double y, double lo, double hi, double height);

    // Seconds on a steady clock; tests replace it.
    static std::function<double()> &clock;

    static constexpr double kDoubleClick = 0.35;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    double shown() const;
    void change(double y);

    Binding<double> db_;
    LiveDB *live_;
    std::function<void(double)> onLive_;
    double lo_, hi_;
    std::optional<double> grab_;
    double pressY_ = 0;
    double lastClick_ = -1e9;
};

} // namespace tvx
