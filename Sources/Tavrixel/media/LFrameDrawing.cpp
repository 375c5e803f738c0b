// The L-frame: a tinted frame with a rounded hole at the top left through
// which the programme shows, rotating images in the right band and an image
// or a line of text in the bottom band. It slides in from the bottom right.

#include "media/LFrameDrawing.h"

#include "graphics/DrawContext.h"
#include "graphics/GraphicsState.h"
#include "graphics/Renderer.h"
#include "graphics/TextLines.h"
#include "media/ImageRotation.h"
#include "media/MediaLayers.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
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

void drawLFrame(DrawContext &dc, const GraphicsState &state)
{
    const MediaGraphics &m = state.media;
    const double f = std::min(m.lframe.value(dc.time), 1.0);
    if (!(f > Fade::shownThreshold))
        return;
    const LFrameSettings &l = m.l;
    const SportsTheme &theme = state.sports.match->theme;
    const double w = dc.width;
    const double h = dc.height;
    const double k = dc.k;
    const LFrameLayout g = LFrameLayout::of(l, w, h, k);
    const double a = std::min(2 * f, 1.0);
    const double sideAlpha = a * clamp01((f - 0.4) / 0.6);
    const double bottomAlpha = a * clamp01(2 * f - 1);
    QPainter &p = dc.painter;

    const double band = finiteOr0(l.size) + finiteOr0(l.margin);
    const double slide = std::pow(1 - f, 3);
    p.translate(band * w * slide, band * h * slide);

    const QPainterPath hole = holePath(g);
    {
        // Twice the output, so the frame still covers it while it slides.
        QPainterPath frame;
        frame.setFillRule(Qt::OddEvenFill);
        frame.addRect(QRectF(0, 0, 2 * w, 2 * h));
        frame.addPath(hole);
        p.save();
        p.setOpacity(a);
        p.fillPath(frame, Renderer::color(l.tint));
        const QImage background = dc.renderer.image(l.bgImagePath);
        if (!background.isNull()) {
            p.setClipPath(frame, Qt::IntersectClip);
            p.drawImage(QRectF(0, 0, w, h), background);
        }
        p.restore();
    }

    if (g.side.width() > smallestArea && g.side.height() > smallestArea && !l.sideImages.isEmpty()
        && sideAlpha > Fade::shownThreshold)
        drawRotation(dc, l.sideImages, l.sideSeconds, m.lStart, sideAlpha, g.side);

    if (g.bottom.height() > smallestArea) {
        const QImage bottom = dc.renderer.image(l.bottomImagePath);
        p.save();
        p.setOpacity(bottomAlpha);
        if (!bottom.isNull()) {
            if (bottomAlpha > Fade::shownThreshold)
                Renderer::drawImage(p, bottom, g.bottom);
        } else if (!l.bottomText.isEmpty() && bottomAlpha > Fade::shownThreshold) {
            drawText(dc, l.bottomText.toUpper(), theme.boldFont, std::min(64 * k, 0.55 * g.bottom.height()),
                     theme.textColor, g.bottom.center().x(), g.bottom.center().y(), TextAlign::center,
                     g.bottom.width(), true);
        }
        p.restore();
    }

    if (l.border) {
        p.save();
        p.setOpacity(a);
        QPen line(Renderer::color(l.accent));
        line.setWidthF(4 * k);
        p.strokePath(hole, line);
        p.restore();
    }
}

} // namespace tvx
