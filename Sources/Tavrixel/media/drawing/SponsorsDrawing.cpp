// The sponsor box: logos in rotation, on a glass card under a label or bare
// with a soft shadow, popping in with an overshoot.

#include "media/drawing/SponsorsDrawing.h"

#include "football/SportsState.h"
#include "graphics/Blur.h"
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

#include <algorithm>
#include <cmath>

namespace tvx {

namespace {

// The clean style's shadow: the logos drawn once more in black, softened,
// under themselves.
void drawCleanLogos(DrawContext &dc, const MediaGraphics &m, const QRectF &box, double a)
{
    QPainter &p = dc.painter;
    const double k = dc.k;
    const QTransform toDevice = p.transform();
    const QRectF onDevice = toDevice.mapRect(box);
    // Like any drop shadow, its blur and offset are output pixels whatever
    // the pop and the placement scale.
    const double blur = 12 * k;
    const double pad = std::ceil(2 * blur) + 2;
    const QRect area = onDevice.adjusted(-pad, -pad, pad, pad + 3 * k).toAlignedRect();
    if (area.width() > 0 && area.height() > 0 && area.width() <= 8192 && area.height() <= 8192) {
        QImage shade(area.size(), QImage::Format_ARGB32_Premultiplied);
        shade.fill(Qt::transparent);
        {
            QPainter sp(&shade);
            sp.setRenderHint(QPainter::SmoothPixmapTransform, true);
            sp.translate(-area.topLeft());
            sp.setTransform(toDevice, true);
            DrawContext inShade{sp, dc.width, dc.height, k, dc.time, dc.wallTime, dc.renderer};
            drawRotation(inShade, m.sponsorPaths, m.sponsorSeconds, m.sponsorStart, 1, box);
            sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            sp.resetTransform();
            sp.fillRect(shade.rect(), Qt::black);
        }
        blurImage(shade, blur / 2);
        p.save();
        p.resetTransform();
        p.setOpacity(p.opacity() * 0.5 * a);
        p.drawImage(QPointF(area.left(), area.top() + 3 * k), shade);
        p.restore();
    }
    drawRotation(dc, m.sponsorPaths, m.sponsorSeconds, m.sponsorStart, a, box);
}

void drawLabel(DrawContext &dc, const QString &label, const SportsTheme &theme, const SponsorBox &b)
{
    const double k = dc.k;
    drawText(dc, label, theme.boldFont, 20 * k, theme.accentColor, 0, b.box.top() + 22 * k, TextAlign::center,
             300 * k, true);
}

// The label as one picture at the box's settled size, for the frames of the
// pop: glyphs laid out afresh at every size of the pop cost more than the
// rest of the box.
void drawLabelPicture(DrawContext &dc, const QString &label, const SportsTheme &theme, const SponsorBox &b)
{
    const double k = dc.k;
    // The line (at most 300 k wide, 20 k high, centred 22 k below the box
    // top) with room for its slant.
    const QRectF area(-158 * k, b.box.top() + 2 * k, 316 * k, 40 * k);
    auto number = [](double v) { return QString::number(v, 'g', 10); };
    const RGBA &c = theme.accentColor;
    const QString key = QStringLiteral("sponsorlabel|") + number(k) + '|' + number(c.r) + ',' + number(c.g) + ','
        + number(c.b) + ',' + number(c.a) + '|' + theme.boldFont + '|' + label;
    const QImage picture = dc.renderer.layerImage(key, area.size(), [&](QPainter &lp) {
        lp.translate(-area.topLeft());
        DrawContext inPicture{lp, dc.width, dc.height, k, dc.time, dc.wallTime, dc.renderer};
        const UnnotedLines inItsOwnPlace;
        drawLabel(inPicture, label, theme, b);
    });
    if (!picture.isNull()) {
        drawUnscaled(dc.painter, area.topLeft(), picture);
        if (notingLines()) {
            // As drawText fitted it in the picture.
            const FittedLine fit =
                fittedLine(dc.renderer, label, theme.boldFont, 20 * k, 300 * k, 0, smallestTextSize(dc.height));
            noteLine(dc, fit.text, theme.boldFont, fit.size, 0, b.box.top() + 22 * k, TextAlign::center, true);
        }
    } else {
        drawLabel(dc, label, theme, b);
    }
}

} // namespace

SponsorBox SponsorBox::of(const MediaGraphics &m, double k)
{
    SponsorBox b;
    b.box = QRectF(-165 * k, -75 * k, 330 * k, 150 * k);
    if (m.sponsorStyle == SponsorStyle::clean)
        b.logos = b.box;
    else if (m.sponsorLabel.isEmpty())
        b.logos = b.box.adjusted(18 * k, 16 * k, -18 * k, -16 * k);
    else
        b.logos = QRectF(b.box.left() + 18 * k, b.box.top() + 40 * k, b.box.width() - 36 * k, b.box.height() - 54 * k);
    return b;
}

double SponsorBox::pop(double f)
{
    const double u = std::min(f, 1.0) - 1;
    return 1 + 2.70158 * u * u * u + 1.70158 * u * u;
}

void drawSponsors(DrawContext &dc, const GraphicsState &state)
{
    const MediaGraphics &m = state.part<MediaGraphics>();
    const double f = m.sponsors.value(dc.time);
    if (!(f > Fade::shownThreshold) || m.sponsorPaths.isEmpty())
        return;
    keepOffCrawl(dc, true);
    const Placement &place = m.sponsorPlacement;
    if (!std::isfinite(place.x) || !std::isfinite(place.y) || !std::isfinite(place.scale))
        return;
    const double pop = SponsorBox::pop(f);
    if (!(pop > 0.001))
        return;
    QPainter &p = dc.painter;
    const double k = dc.k;
    const SponsorBox b = SponsorBox::of(m, k);
    p.translate(dc.width * place.x, dc.height * place.y);
    p.scale(place.scale, place.scale);
    // Settled, the box stands whole inside the safe area, below a crawl at the top.
    keepPlacedInside(p, b.box, safeArea(state, dc.width, dc.height, dc.time));
    p.scale(pop, pop);
    const double a = std::min(2 * f, 1.0);
    if (!(a > Fade::shownThreshold))
        return;

    if (m.sponsorStyle == SponsorStyle::clean) {
        drawCleanLogos(dc, m, b.box, a);
        return;
    }
    const SportsTheme &theme = state.part<SportsState>().match->theme;
    // For the few frames of the pop the box takes a new size each frame: its
    // card, label and logos are pictures made at the settled size, scaled
    // fast. Settled, each is drawn smoothly again.
    const bool popping = pop != 1;
    if (popping) {
        // Antialiased edges of a scaled picture cost Qt twice its inside.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    // The card is cached at its unscaled size, so the pop and the placement
    // only scale one picture.
    dc.renderer.glass(p, b.box, 20 * k, theme.panelColor, k, a, true);
    if (!m.sponsorLabel.isEmpty()) {
        // Cut with "…" rather than shrunk past reading.
        const QString label = elidedText(dc.renderer, shownLine(m.sponsorLabel).toUpper(), theme.boldFont, 20 * k, 300 * k);
        p.save();
        p.setOpacity(p.opacity() * a);
        if (popping)
            drawLabelPicture(dc, label, theme, b);
        else
            drawLabel(dc, label, theme, b);
        p.restore();
    }
    drawRotation(dc, m.sponsorPaths, m.sponsorSeconds, m.sponsorStart, a, b.logos, popping);
}

} // namespace tvx
