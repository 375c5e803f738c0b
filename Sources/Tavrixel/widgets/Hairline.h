#pragma once

#include <QFrame>

namespace tvx {

// A horizontal line across a card or section, placed and sized as a plain
// line frame. It is filled as one row: drawn as a line in a translucent
// colour, Qt blends it pixel by pixel and splits that over its thread pool.
class Hairline final : public QFrame {
public:
    explicit Hairline(const QColor &color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color_;
};

} // namespace tvx
