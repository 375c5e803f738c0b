#pragma once

#include <QColor>
#include <QWidget>

namespace tvx {

// The rounded card behind the dock and the switcher panel: a faint fill and
// an optional border, radius 10.
class CardFrame : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // A clear colour draws no border.
    void setBorder(const QColor &color, double width);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor border_;
    double borderWidth_ = 0;
};

} // namespace tvx
