#include "media/ImageRotation.h"

#include "core/Fade.h"
#include "graphics/DrawContext.h"
#include "graphics/FadedCopy.h"
#include "graphics/Renderer.h"
#include "media/RotationFrame.h"

#include <QPainter>
#include <QRegion>

namespace tvx {

namespace {

// The opaque part of a picture is copied (its edge, a fraction of a pixel
// of the fitted picture, is blended).
void drawOpaquePart(QPainter &p, Renderer &renderer, const QPointF &at, const QImage &picture)
{
    const QRect opaque = renderer.opaqueArea(picture);
    if (opaque.isEmpty()) {
        drawUnscaled(p, at, picture);
        return;
    }
    drawUnscaled(p, at, withoutAlpha(picture), opaque);
    for (const QRect &edge : QRegion(picture.rect()).subtracted(QRegion(opaque)))
        drawUnscaled(p, at + edge.topLeft(), picture, edge);
}

} // namespace

void drawRotation(DrawContext &dc, const QStringList &paths, double period, double start, double alpha,
                  const QRectF &rect, bool moving)
{
    if (paths.isEmpty())
        return;
    const RotationFrame r = RotationFrame::at(size_t(paths.size()), period, start, dc.time);
    QPainter &p = dc.painter;
    const double base = p.opacity();
    // Unscaled, an image is drawn from a copy already fitted to its place,
    // made once: a plain copy instead of a resampling on every frame.
    const bool unscaled = p.transform().type() <= QTransform::TxTranslate;
    auto show = [&](size_t index, double share) {
        const QString &path = paths[qsizetype(index)];
        const QImage image = dc.renderer.image(path);
        if (image.isNull() || !(alpha * share > Fade::shownThreshold))
            return;
        p.setOpacity(base * alpha * share);
        const QRectF fitted = Renderer::aspectFit(image.size(), rect);
        const QImage copy = (unscaled || moving) && !fitted.isEmpty()
            ? dc.renderer.layerImage(QStringLiteral("fit|%1x%2|").arg(fitted.width()).arg(fitted.height()) + path,
                                     fitted.size(),
                                     [&](QPainter &fp) { fp.drawImage(QRectF(QPointF(0, 0), fitted.size()), image); })
            : QImage();
        if (!copy.isNull() && unscaled)
            drawOpaquePart(p, dc.renderer, fitted.topLeft(), copy);
        else if (!copy.isNull())
            drawScaled(p, QRectF(fitted.topLeft(), QSizeF(copy.size())), copy);
        else
            Renderer::drawImage(p, image, rect);
    };
    show(r.current, 1 - r.mix);
    if (r.mix > 0)
        show(r.next, r.mix);
    else if (paths.size() > 1)
        dc.renderer.image(paths[qsizetype(r.next)]);
    p.setOpacity(base);
}

} // namespace tvx
