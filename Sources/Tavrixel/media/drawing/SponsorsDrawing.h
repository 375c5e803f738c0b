#pragma once

#include <QRectF>

namespace tvx {

struct MediaGraphics;

// The sponsor box in its own space: origin at the box centre, before the
// placement and the pop; `k` the design scale.
struct SponsorBox {
    QRectF box;
    QRectF logos;  // where the logos are fitted, by style and label

    static SponsorBox of(const MediaGraphics &media, double k);
    // The pop-in scale at fade value `f`: an ease-out-back from 0 to 1 that
    // overshoots on the way.
    static double pop(double f);
};

} // namespace tvx
