#pragma once

#include <QRectF>
#include <QRegion>

#include <optional>

namespace tvx {

struct DrawContext;
struct GraphicsState;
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

// What the L-frame leaves to be seen of the output at this frame, for the
// layer below it to draw only there; nothing when it hides nothing (out,
// fading, or of a see-through tint).
std::optional<QRegion> lframeUncovered(const DrawContext &dc, const GraphicsState &state);

} // namespace tvx
