#pragma once

#include "core/LTStyle.h"
#include "graphics/TypesetLine.h"

#include <QImage>
#include <QRectF>
#include <QTransform>

#include <memory>
#include <optional>
#include <vector>

namespace tvx {

class Renderer;
struct DrawContext;
struct GraphicsState;

// Layer 9: the lower third in its layout, animated by its motion at the
// value of the `lower` fade.
void drawLowerThird(DrawContext &dc, const GraphicsState &state);

// One bar or text of a lower third, in output pixels.
struct LowerThirdPiece {
    enum class Kind { fill, text };
    Kind kind = Kind::fill;
    QRectF rect;  // fill: the bar; text: the line's box (start x, top, width, ascent + descent)
    RGBA color;
    double radius = 0;
    std::shared_ptr<const TypesetLine> line;
    double baseline = 0;
    QString text;     // text: as drawn
    QString textKey;  // text: font, size and text, for the picture cache
    double size = 0;  // text: the size drawn at
    bool shadowed = false;  // drawn with the style's drop shadow (when the style has one)
};

// Everything one frame of the lower third draws, derived from the state and
// the time alone.
struct LowerThirdScene {
    bool visible = false;  // V above the threshold and some text to show
    double V = 0;          // the fade's value
    double v = 0;          // bar progress (lags V when there is a logo)
    double logoAlpha = 0;  // La
    QImage logo;           // null without a logo
    bool shadow = false;
    double k = 1;

    // Measures of the layout, output pixels.
    double tW = 0, sW = 0, tHraw = 0, sHraw = 0, tH = 0, sH = 0, barH = 0;
    double pad = 0, acc = 0, rad = 0, kMin = 0, leftX = 0, logoSize = 0, textX = 0, topY = 0;
    QRectF motionRect;  // R
    QRectF logoBox;     // before its entrance scale

    // Drawing order: `under` and `over` change with v and are drawn each
    // frame; `body` does not and is drawn once into a cached picture.
    std::vector<LowerThirdPiece> under;
    std::vector<LowerThirdPiece> body;
    std::vector<LowerThirdPiece> over;
};

LowerThirdScene lowerThirdScene(Renderer &renderer, const GraphicsState &state, double width, double height,
                                double time);

// Opacity, clip (in frame coordinates, before the transform) and transform
// of a motion at bar progress v for the motion rectangle R.
struct LowerThirdMotion {
    double opacity = 1;
    std::optional<QRectF> clip;
    QTransform transform;
};

LowerThirdMotion lowerThirdMotion(LTAnimation motion, const QRectF &R, double v, double width, double height);

} // namespace tvx
