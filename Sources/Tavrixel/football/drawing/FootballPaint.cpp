/*
 * Holds the colour, shape and shadow helpers of the football graphics. The colour functions choose
 * an ink from the brightness of its ground, and drawSlantedTag joins that choice with the slanted
 * shape and a fitted line of text. drawWithShadow works apart from them: it renders the caller's
 * drawing into a mask in output pixels, blurs and tints that, and then draws the real thing over
 * it.
 */
#include "football/drawing/FootballPaint.h"
#include "football/drawing/TextBoxes.h"

#include "graphics/Blur.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/Renderer.h"

#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tvx {

double luminance(const RGBA &color)
{
    return 0.299 * color.r + 0.587 * color.g + 0.114 * color.b;
}

RGBA textColorOn(const RGBA &ground)
{
    return luminance(ground) > 0.6 ? RGBA{0.06, 0.07, 0.10, 1} : RGBA{1, 1, 1, 1};
}

namespace {

double relativeLuminance(const RGBA &c)
{
    // Undoes the sRGB curve, so channels must lie in 0 to 1. Alpha plays no part.
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

} // namespace

RGBA readableOn(const RGBA &ground, const RGBA &preferred)
{
    const double a = relativeLuminance(ground) + 0.05, b = relativeLuminance(preferred) + 0.05;
    // Dividing the larger by the smaller makes the order of the colours irrelevant. White on a
    // ground of 1, 0.83, 0.05 gives about 1.05 / 0.73 = 1.4, below 3, so the dark ink is returned.
    return std::max(a, b) / std::min(a, b) >= 3 ? preferred : textColorOn(ground);
}

RGBA withAlpha(RGBA color, double alpha)
{
    color.a = alpha;
    return color;
}

QPainterPath slantedPath(const QRectF &r, double slant)
{
    QPainterPath path;
    // Both edges are shorter than the rect by `slant`: at width 100 and slant 12 the top runs from
    // 12 to 100 and the bottom from 0 to 88.
    path.moveTo(r.left() + slant, r.top());
    path.lineTo(r.right(), r.top());
    path.lineTo(r.right() - slant, r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    return path;
}

void drawSlantedTag(DrawContext &dc, const QRectF &rect, double slant, const RGBA &ground, const QString &text,
                    const QString &fontName, double size, double maxWidth)
{
    // An empty rect gets no ground and no noted band, but its text is still drawn.
    if (rect.width() > 0 && rect.height() > 0) {
        dc.painter.fillPath(slantedPath(rect, slant), Renderer::color(ground));
        noteBand(dc, text, rect);
    }
    drawLine(dc, text, fontName, size, textColorOn(ground), rect.center().x(), rect.center().y(),
                  TextAlign::center, maxWidth, true);
}

QStringList characters(const QString &text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    // The finder returns -1 past the last boundary, which ends the loop; an empty text gives an
    // empty list.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        out << text.mid(from, at - from);
        from = at;
    }
    return out;
}

QString goalWord(const QString &text)
{
    return shownText(text, 40).toUpper();
}

void drawWithShadow(QPainter &painter, const QRectF &bounds, const Shadow &shadow,
                    const std::function<void(QPainter &)> &paint)
{
    QPaintDevice *device = painter.device();
    if (shadow.color.a > 0 && device && bounds.isValid()) {
        // Offset and blur count in output pixels, so the mask is built there and the painter's
        // scale doesn't change them.
        const QTransform world = painter.combinedTransform();
        const double spread = std::ceil(shadow.blur) + 2;
        // The frame is widened by the offset because a shape just outside can still throw its
        // shadow inside: with dy = 9, up to 10 pixels above the frame are kept.
        const QRect frame(0, 0, device->width(), device->height());
        // Only the part that can land inside the frame is blurred.
        const QRect area = world.mapRect(bounds)
                               .adjusted(-spread, -spread, spread, spread)
                               .toAlignedRect()
                               .intersected(frame.adjusted(int(-std::abs(shadow.dx)) - 1,
                                                           int(-std::abs(shadow.dy)) - 1,
                                                           int(std::abs(shadow.dx)) + 1,
                                                           int(std::abs(shadow.dy)) + 1));
        if (!area.isEmpty()) {
            QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
            mask.fill(Qt::transparent);
            {
                QPainter mp(&mask);
                mp.setRenderHints(painter.renderHints());
                // The painter's own transform acts first, then the shift that brings the area's
                // corner to pixel 0, 0 of the mask.
                mp.setTransform(world * QTransform::fromTranslate(-area.left(), -area.top()));
                paint(mp);
            }
            // The shade is one colour: only its coverage needs the blur.
            QImage coverage = mask.convertToFormat(QImage::Format_Alpha8);
            if (shadow.blur > 0)
                blurAlpha(coverage, shadow.blur / 2);
            // The drawing's colours are discarded here: the mask becomes one flat tint, and
            // DestinationIn keeps it only as far as the blurred coverage reaches.
            mask.fill(Renderer::color(shadow.color));
            {
                QPainter mp(&mask);
                mp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                mp.drawImage(0, 0, coverage);
            }
            painter.save();
            // The mask is already in output pixels, so the transform must not act twice. The
            // opacity stays, and the shadow fades along with its shape.
            painter.resetTransform();
            painter.drawImage(QPointF(area.left() + shadow.dx, area.top() + shadow.dy), mask);
            painter.restore();
        }
    }
    paint(painter);
}

} // namespace tvx
