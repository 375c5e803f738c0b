#pragma once

#include <QString>

namespace tvx {

class Renderer;

// A line made to fit `maxWidth`: shrunk, to no less than `floorShare` of
// `size` so it stays readable, and past that cut with "…".
struct FittedLine {
    QString text;
    double size = 0;
};
FittedLine fittedLine(Renderer &renderer, const QString &text, const QString &fontName, double size, double maxWidth,
                      double floorShare = 0.6);

} // namespace tvx
