#pragma once

#include <QRectF>

namespace tvx {

struct LFrameSettings;

// Where the parts of the L-frame lie on a w x h output at rest (before the
// slide), in output pixels.
struct LFrameLayout {
    QRectF hole;    // rounded by `radius`
    double radius = 0;
    QRectF side;    // the right band's image area
    QRectF bottom;  // the bottom band's image or text area

    static LFrameLayout of(const LFrameSettings &l, double w, double h, double k);
};

} // namespace tvx
