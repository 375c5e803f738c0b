/*
 * Places the station logo in a corner and paints it through a cached picture that is already
 * scaled. drawLogo sizes the box from the output height, moves it into the safe area and leaves
 * the scaling to drawScaledImage, which runs when the cached picture is made, or straight on the
 * output when there is none.
 */
#include "graphics/renderer/LogoDrawing.h"

#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/SafeArea.h"

#include <QPainter>

#include <cmath>

namespace tvx {

// At 1920 x 1080 with margin 0.05 the margins are 96 and 54 pixels, so a 200 x 100 box at the
// bottom right starts at 1624, 926.
QRectF cornerBox(Corner corner, double width, double height, double margin, double w, double h)
{
    const double mx = width * margin;
    const double my = height * margin;
    switch (corner) {
    case Corner::topLeft: return QRectF(mx, my, w, h);
    case Corner::topRight: return QRectF(width - mx - w, my, w, h);
    case Corner::bottomLeft: return QRectF(mx, height - my - h, w, h);
    case Corner::bottomRight: return QRectF(width - mx - w, height - my - h, w, h);
    }
    return QRectF(mx, my, w, h);
}

void drawScaledImage(QPainter &painter, const QImage &image, const QRectF &rect)
{
    const QRectF target = Renderer::aspectFit(image.size(), rect);
    if (target.isEmpty())
        return;
    const QSize pixels(std::max(1, int(std::lround(target.width()))), std::max(1, int(std::lround(target.height()))));
    // Resampled beforehand only when it shrinks both ways; otherwise the painter scales it.
    if (pixels.width() < image.width() && pixels.height() < image.height())
        painter.drawImage(target, image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    else
        painter.drawImage(target, image);
}

void drawLogo(DrawContext &dc, const GraphicsState &state)
{
    const double v = state.logo.value(dc.time);
    if (!(v > Fade::shownThreshold))
        return;
    const QImage image = dc.renderer.image(state.logoPath);
    if (image.isNull() || image.height() < 1)
        return;
    const GlobalStyle &g = state.global;
    // Follows the output height directly, not the design scale.
    const double h = dc.height * g.logoHeight;
    const double w = h * image.width() / image.height();
    // A top corner moves below a crawl at the top.
    const QRectF box = keptInside(cornerBox(g.logoCorner, dc.width, dc.height, g.margin, w, h),
                                  safeArea(state, dc.width, dc.height, dc.time));
    if (!(box.width() > 0) || !(box.height() > 0))
        return;

    // Scaled once and kept; only copied on later frames.
    const QPointF origin(std::floor(box.left()), std::floor(box.top()));
    // Keeps the fraction of the position: a box at 96.4 is drawn 0.4 into the picture, which
    // itself lands on a whole pixel.
    const QRectF local = box.translated(-origin);
    // Holds what changes the scaled pixels; fade and opacity are applied at the copy, so they stay
    // out.
    const QString key = QStringLiteral("logo|") + state.logoPath.value_or(QString()) + '|'
        + QString::number(image.cacheKey()) + '|' + QString::number(local.left(), 'f', 2) + ','
        + QString::number(local.top(), 'f', 2) + ',' + QString::number(w, 'f', 2) + ','
        + QString::number(h, 'f', 2);
    const QImage picture = dc.renderer.layerImage(key, QSizeF(local.right(), local.bottom()),
                                                  [&](QPainter &p) { drawScaledImage(p, image, local); });
    QPainter &p = dc.painter;
    p.save();
    p.setOpacity(p.opacity() * v * g.logoOpacity);
    if (picture.isNull())
        drawScaledImage(p, image, box);
    else
        p.drawImage(origin, picture);
    p.restore();
}

} // namespace tvx
