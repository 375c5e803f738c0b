#pragma once

#include <QColor>
#include <QWidget>

namespace tvx {

// A filled circle in one colour: a status light, the REC dot. The
// colour is also its "color" property, so it can be read without painting.
class StatusDot final : public QWidget {
    Q_OBJECT
public:
    explicit StatusDot(int side, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor color_;
};

} // namespace tvx
