// The L-frame: a tinted frame with a rounded hole at the top left through
// which the programme shows, rotating images in the right band and an image
// or a line of text in the bottom band. It slides in from the bottom right.

#include "media/drawing/LFrameDrawing.h"

#include "football/SportsState.h"
#include "graphics/FadedCopy.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/FittedLine.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/SafeArea.h"
#include "graphics/renderer/TextBoxes.h"
#include "graphics/renderer/TextLines.h"
#include "media/MediaGraphics.h"
#include "media/drawing/ImageRotation.h"
#include "media/drawing/MediaLayers.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdint>
#include <cmath>

namespace tvx {

namespace {

double finiteOr0(double v) { return std::isfinite(v) ? v : 0; }

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

QPainterPath holePath(const LFrameLayout &g)
{
    QPainterPath path;
    path.addRoundedRect(g.hole, g.radius, g.radius);
    return path;
}

// The tinted frame with its background and the line round the hole; painted
// once into the layer cache (the draw is then one picture, moved while it
// slides), or directly when the output is too large for it.
void paintFrame(QPainter &p, Renderer &renderer, const LFrameSettings &l, const QPainterPath &hole, double k,
                double w, double h, double reach)
{
    QPainterPath frame;
    frame.setFillRule(Qt::OddEvenFill);
    frame.addRect(QRectF(0, 0, reach * w, reach * h));
    frame.addPath(hole);
    p.fillPath(frame, Renderer::color(l.tint));
    const QImage background = renderer.image(l.bgImagePath);
    if (!background.isNull()) {
        p.save();
        p.setClipPath(frame, Qt::IntersectClip);
        p.drawImage(QRectF(0, 0, w, h), background);
        p.restore();
    }
    // The line round the hole is drawn at the frame's alpha and touches
    // nothing else of the layer, so it belongs to the same picture.
    if (l.border) {
        QPen line(Renderer::color(l.accent));
        line.setWidthF(4 * k);
        p.strokePath(hole, line);
    }
}

// The inside of the hole, clear of its rounded corners and of the line
// inside it: nothing of the frame is drawn there.
QRect holeInside(const LFrameLayout &g, double k)
{
    const double inset = g.radius + 2 * k + 2;
    return QRect(QPoint(int(std::ceil(g.hole.left() + inset)), int(std::ceil(g.hole.top() + inset))),
                 QPoint(int(std::floor(g.hole.right() - inset)) - 1, int(std::floor(g.hole.bottom() - inset)) - 1));
}

// A cached part of the frame with its top left at `origin`, but for the
// inside of the hole: whole-pixel bands copied from the picture, so what
// lies in the hole is left untouched instead of blended with nothing.
void drawAroundHole(QPainter &p, const QImage &picture, const QPoint &origin, const QRect &inside)
{
    const QRect all = picture.rect().translated(origin);
    for (const QRect &band : QRegion(all).subtracted(QRegion(inside)))
        drawUnscaled(p, band.topLeft(), picture, band.translated(-origin));
}

QString frameKey(const DrawContext &dc, const LFrameSettings &l, const LFrameLayout &g)
{
    auto number = [](double v) { return QString::number(v, 'g', 10); };
    return QStringLiteral("lframe|") + number(dc.width) + ',' + number(dc.height) + '|' + number(g.hole.x()) + ','
        + number(g.hole.y()) + ',' + number(g.hole.width()) + ',' + number(g.hole.height()) + ',' + number(g.radius)
        + '|' + number(l.tint.r) + ',' + number(l.tint.g) + ',' + number(l.tint.b) + ',' + number(l.tint.a) + '|'
        + (l.border ? number(l.accent.r) + ',' + number(l.accent.g) + ',' + number(l.accent.b) + ','
                          + number(l.accent.a) + ',' + number(dc.k)
                    : QStringLiteral("-"))
        + '|' + l.bgImagePath.value_or(QString());
}

// Without a background picture the frame is its tint everywhere but round
// the hole: the tint is filled, written without reading the picture below,
// and only the rim of the hole is copied from a picture. False when the
// painter cannot take the fill; nothing is drawn then.
bool drawPlainFrame(DrawContext &dc, const LFrameSettings &l, const LFrameLayout &g, const QPainterPath &hole,
                    const QString &key)
{
    const double w = dc.width;
    const double h = dc.height;
    if (!paintsInPlace(dc.painter) || w != std::floor(w) || h != std::floor(h)
        || !dc.renderer.image(l.bgImagePath).isNull())
        return false;
    const QRect frame(0, 0, int(w), int(h));
    // The line (half of it outside the hole) and a pixel of soft edge.
    const double reach = 2 * dc.k + 2;
    const QRect rim = g.hole.adjusted(-reach, -reach, reach, reach).toAlignedRect() & frame;
    const QImage tint = dc.renderer.layerImage(key + QStringLiteral("|tint"), QSizeF(1, 1), [&](QPainter &fp) {
        QPainterPath all;
        all.addRect(QRectF(0, 0, 1, 1));
        fp.fillPath(all, Renderer::color(l.tint));
    });
    const QImage rimPicture = rim.isEmpty() ? QImage()
                                            : dc.renderer.layerImage(key + QStringLiteral("|rim"), rim.size(), [&](QPainter &fp) {
                                                  fp.translate(-rim.topLeft());
                                                  paintFrame(fp, dc.renderer, l, hole, dc.k, w, h, 1);
                                              });
    if (tint.isNull() || (!rim.isEmpty() && rimPicture.isNull()))
        return false;
    const auto pixel = reinterpret_cast<const std::uint32_t *>(tint.constScanLine(0))[0];
    for (const QRect &band : QRegion(frame).subtracted(QRegion(rim)))
        fillInPlace(dc.painter, band, pixel);
    if (!rimPicture.isNull())
        drawAroundHole(dc.painter, rimPicture, rim.topLeft(), holeInside(g, dc.k));
    return true;
}

void drawFrame(DrawContext &dc, const LFrameSettings &l, const LFrameLayout &g, const QPainterPath &hole)
{
    const double w = dc.width;
    const double h = dc.height;
    const QString key = frameKey(dc, l, g);
    if (drawPlainFrame(dc, l, g, hole, key))
        return;
    // The cached picture covers the output; while the frame slides, what
    // lies beyond it is off the output.
    const QImage picture =
        dc.renderer.layerImage(key, QSizeF(w, h), [&](QPainter &fp) { paintFrame(fp, dc.renderer, l, hole, dc.k, w, h, 1); });
    if (!picture.isNull())
        drawAroundHole(dc.painter, picture, QPoint(0, 0), holeInside(g, dc.k));
    else
        paintFrame(dc.painter, dc.renderer, l, hole, dc.k, w, h, 2);
}

double frameAlpha(double f) { return std::min(2 * f, 1.0); }

// Whole pixels, so the cached frame moves with its border and contents.
QPointF slideOffset(const LFrameSettings &l, double f, double w, double h)
{
    const double band = finiteOr0(l.size) + finiteOr0(l.margin);
    const double slide = std::pow(1 - f, 3);
    return QPointF(std::round(band * w * slide), std::round(band * h * slide));
}

// A side or bottom area is used only when it is larger than this in both
// directions (output pixels).
constexpr double smallestArea = 20;

} // namespace

LFrameLayout LFrameLayout::of(const LFrameSettings &l, double w, double h, double k)
{
    LFrameLayout g;
    const double s = l.holeFraction();
    const double margin = finiteOr0(l.margin);
    g.hole = QRectF(w * margin, h * margin, w * s, h * s);
    g.radius = 8 * k;
    const double p = 24 * k;
    g.side = QRectF(g.hole.right() + p, g.hole.top() + p, w - g.hole.right() - 2 * p, g.hole.height() - 2 * p);
    g.bottom = QRectF(p, g.hole.bottom() + p, w - 2 * p, h - g.hole.bottom() - 2 * p);
    return g;
}

std::optional<QRegion> lframeUncovered(const DrawContext &dc, const GraphicsState &state)
{
    const MediaGraphics &m = state.part<MediaGraphics>();
    const double f = std::min(m.lframe.value(dc.time), 1.0);
    if (!(f > Fade::shownThreshold) || !(frameAlpha(f) >= 1) || !(m.l.tint.a >= 1))
        return std::nullopt;
    const QPointF shift = slideOffset(m.l, f, dc.width, dc.height);
    if (!(std::abs(shift.x()) < dc.width) || !(std::abs(shift.y()) < dc.height))
        return std::nullopt;
    const QPoint at(int(shift.x()), int(shift.y()));
    // The frame's outer edges lie on whole pixels and hide them wholly; the
    // hole's soft rim and its line are left to be seen with the hole.
    const QRect output(0, 0, int(std::ceil(dc.width)), int(std::ceil(dc.height)));
    const QRect frame = QRect(0, 0, int(dc.width), int(dc.height)).translated(at);
    const QRect hole = LFrameLayout::of(m.l, dc.width, dc.height, dc.k).hole.toAlignedRect().translated(at);
    return QRegion(output)
        .subtracted(QRegion(frame))
        .united(QRegion(hole & output))
        .united(QRegion(dc.crawlBand.toAlignedRect() & output));
}

void drawLFrame(DrawContext &dc, const GraphicsState &state)
{
    const MediaGraphics &m = state.part<MediaGraphics>();
    const double f = std::min(m.lframe.value(dc.time), 1.0);
    if (!(f > Fade::shownThreshold))
        return;
    const LFrameSettings &l = m.l;
    const SportsTheme &theme = state.part<SportsState>().match->theme;
    const double w = dc.width;
    const double h = dc.height;
    const double k = dc.k;
    const LFrameLayout g = LFrameLayout::of(l, w, h, k);
    const double a = frameAlpha(f);
    const double sideAlpha = a * clamp01((f - 0.4) / 0.6);
    const double bottomAlpha = a * clamp01(2 * f - 1);
    QPainter &p = dc.painter;
    // Under the crawl's band the programme shows, as with the crawl alone;
    // the frame covers the rest of the picture.
    if (!dc.crawlBand.isEmpty())
        p.setClipRegion(QRegion(QRect(0, 0, int(std::ceil(w)), int(std::ceil(h))))
                            .subtracted(QRegion(dc.crawlBand.toAlignedRect())),
                        Qt::IntersectClip);

    p.translate(slideOffset(l, f, w, h));

    const QPainterPath hole = holePath(g);
    p.save();
    p.setOpacity(a);
    if (backgroundsDrawn())
        drawFrame(dc, l, g, hole);
    p.restore();

    // Its images and its line keep inside the safe area, clear of the crawl
    // wherever it runs, as a card does.
    const QRectF safe = dc.safeArea.isEmpty() ? safeArea(state, w, h, dc.time) : dc.safeArea;
    const QRectF side = g.side.intersected(safe);
    const QRectF room = g.bottom.intersected(safe);
    if (side.width() > smallestArea && side.height() > smallestArea && !l.sideImages.isEmpty()
        && sideAlpha > Fade::shownThreshold)
        drawRotation(dc, l.sideImages, l.sideSeconds, m.lStart, sideAlpha, side);

    if (room.width() > smallestArea && room.height() > smallestArea) {
        const QImage bottom = dc.renderer.image(l.bottomImagePath);
        p.save();
        p.setOpacity(bottomAlpha);
        if (!bottom.isNull()) {
            if (bottomAlpha > Fade::shownThreshold)
                Renderer::drawImage(p, bottom, room);
        } else if (!l.bottomText.isEmpty() && bottomAlpha > Fade::shownThreshold) {
            // Cut with "…" rather than shrunk past reading.
            const FittedLine line = fittedLine(dc.renderer, shownLine(l.bottomText).toUpper(), theme.boldFont,
                                               std::min(64 * k, 0.55 * room.height()), room.width() - 0.2 * 64 * k,
                                               0.6, smallestTextSize(dc));
            drawText(dc, line.text, theme.boldFont, line.size, theme.textColor, room.center().x(), room.center().y(),
                     TextAlign::center, 0, true);
        }
        p.restore();
    }
}

} // namespace tvx
