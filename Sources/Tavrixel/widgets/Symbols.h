#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QPainter;
class QRectF;

namespace tvx {

// Our own small symbols, drawn with the painter at any size so they stay
// sharp and share one stroke weight. Names follow the window's vocabulary
// ("play.fill", "stop.fill", "tablecells", ...); an unknown name draws
// nothing.
QIcon symbol(const QString &name, const QColor &color = QColor(60, 60, 67));

// Draws one symbol into `box` (square or not: it is centred in the largest
// square that fits).
void drawSymbol(QPainter &p, const QRectF &box, const QString &name, const QColor &color);

// Whether `name` is a symbol we draw.
bool hasSymbol(const QString &name);

} // namespace tvx
