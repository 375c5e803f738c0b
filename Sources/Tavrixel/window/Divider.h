#pragma once

#include <QWidget>

namespace tvx {

// A one-point line between the window's columns and rows, painted as one
// opaque fill: a translucent line as tall as the window would be blended
// row by row, split over Qt's thread pool and waited for at every paint.
class Divider final : public QWidget {
    Q_OBJECT
public:
    explicit Divider(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tvx
