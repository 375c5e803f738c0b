#pragma once

#include <QWidget>

namespace tvx {

// How full a destination's send buffer is: a capsule filled from the
// leading edge, green up to a quarter, amber up to half, red beyond. An
// empty buffer still shows a sliver.
class BufferBar final : public QWidget {
    Q_OBJECT
public:
    explicit BufferBar(QWidget *parent = nullptr);

    void setValue(double value);
    double value() const { return value_; }

    // The filled share of the width (0.04 … 1).
    static double fillFraction(double value);
    static QColor fillColor(double value);

    QSize sizeHint() const override { return {46, 5}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double value_ = 0;
};

} // namespace tvx
