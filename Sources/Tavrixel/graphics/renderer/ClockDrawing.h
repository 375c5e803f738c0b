#pragma once

#include <QDateTime>
#include <QRectF>
#include <QString>

namespace tvx {

class Renderer;
struct DrawContext;
struct GlobalStyle;
struct GraphicsState;

// Layer 5: the wall-clock time (and date) in a box in its corner.
void drawClock(DrawContext &dc, const GraphicsState &state);

// "09:05" or "09:05:07", after "03/03  " when the date is shown.
QString clockText(const QDateTime &moment, bool seconds, bool showDate);
// The widest form of that text, which keeps the box from changing width.
QString clockTemplate(bool seconds, bool showDate);

// The clock box for a text in output pixels.
QRectF clockBox(Renderer &renderer, const GlobalStyle &style, const QString &text, bool seconds, double width,
                double height);

} // namespace tvx
