#include "widgets/ViewStyle.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace tvx::view {

namespace {
QFont sized(double factor)
{
    QFont f = QApplication::font();
    const double base = f.pointSizeF() > 0 ? f.pointSizeF() : 10.0;
    f.setPointSizeF(base * factor);
    return f;
}
} // namespace

QFont captionFont() { return sized(0.85); }
QFont caption2Font() { return sized(0.78); }
QFont calloutFont() { return sized(0.93); }
QFont title3Font() { return sized(1.25); }

void setSecondary(QWidget *w)
{
    QPalette p = w->palette();
    QColor c = p.color(QPalette::WindowText);
    c.setAlphaF(0.6);
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
}

} // namespace tvx::view
