#pragma once

#include <QString>

namespace tvx {

class Renderer;

// The smallest any text on air is drawn at: 1.4 % of the picture's height
// (15 pixels at 1080 lines), whatever the layer or its scale.
double smallestTextSize(double pictureHeight);

// The one rule every text on air is fitted by. A line made to fit
// `maxWidth`: shrunk, to no less than `floorShare` of `size` (the floor its
// layer names for it) nor `smallest`, and past that cut with "…"; a word
// longer than the line is cut too, never shrunk further. A size below
// `smallest` is raised to it. What passes the width even at the floor is
// never measured, so a pasted book costs what a line does.
struct FittedLine {
    QString text;
    double size = 0;
};
FittedLine fittedLine(Renderer &renderer, const QString &text, const QString &fontName, double size, double maxWidth,
                      double floorShare = 0.6, double smallest = 0);

} // namespace tvx
