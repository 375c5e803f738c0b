#pragma once

#include <QColor>
#include <QFrame>

namespace tvx {

// The rounded, lightly tinted card behind every mixer strip.
class StripFrame : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

    void setFill(const QColor &fill)
    {
        if (fill == fill_)
            return;
        fill_ = fill;
        update();
    }
    QColor fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor fill_{128, 128, 128, 20};
};

} // namespace tvx
