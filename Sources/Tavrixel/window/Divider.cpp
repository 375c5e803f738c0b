#include "window/Divider.h"

#include <QPainter>

namespace tvx {

Divider::Divider(Qt::Orientation orientation, QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (orientation == Qt::Vertical)
        setFixedWidth(1);
    else
        setFixedHeight(1);
}

void Divider::paintEvent(QPaintEvent *)
{
    // Mid grey at 35 % over the window's background, mixed here once.
    const QColor back = palette().color(QPalette::Window);
    const auto mix = [](int under) { return (under * 165 + 128 * 90) / 255; };
    QPainter(this).fillRect(rect(), QColor(mix(back.red()), mix(back.green()), mix(back.blue())));
}

} // namespace tvx
