#include "media/drawing/ImageRotation.h"

#include "core/Fade.h"
#include "graphics/FadedCopy.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/Renderer.h"
#include "media/RotationFrame.h"

#include <QPainter>
#include <QRegion>

namespace tvx {

namespace {

// What lies outside a picture's opaque part, blended.
void drawEdge(QPainter &p, const QPointF &at, const QImage &picture, const QRect &opaque)
{
    for (const QRect &edge : QRegion(picture.rect()).subtracted(QRegion(opaque)))
        drawUnscaled(p, at + edge.topLeft(), picture, edge);
}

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
    drawEdge(p, at, picture, opaque);
}

// An image of the rotation as this frame shows it.
struct Shown {
    QImage image;
    QRectF fitted;
    QImage copy;  // fitted to its place; null when drawn otherwise
    double opacity = 0;
};

// Two fitted copies dissolving in one place, opaque alike, are laid in one
// pass, as drawn one after the other; false when they are not such a pair.
bool crossFade(QPainter &p, Renderer &renderer, const Shown &from, const Shown &to)
{
    if (from.copy.isNull() || to.copy.isNull() || from.fitted.topLeft() != to.fitted.topLeft()
        || from.copy.size() != to.copy.size())
        return false;
    const QRect opaque = renderer.opaqueArea(from.copy);
    if (opaque.isEmpty() || renderer.opaqueArea(to.copy) != opaque)
        return false;
    const QPointF at = from.fitted.topLeft();
    if (!drawCrossFade(p, at, withoutAlpha(from.copy), from.opacity, withoutAlpha(to.copy), to.opacity, opaque))
        return false;
    const double base = p.opacity();
    for (const Shown *s : {&from, &to}) {
        p.setOpacity(base * s->opacity);
        drawEdge(p, at, s->copy, opaque);
    }
    p.setOpacity(base);
    return true;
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
    auto prepare = [&](size_t index, double share) {
        Shown s;
        const QString &path = paths[qsizetype(index)];
        s.image = dc.renderer.image(path);
        if (s.image.isNull() || !(alpha * share > Fade::shownThreshold))
            return Shown{};
        s.opacity = alpha * share;
        s.fitted = Renderer::aspectFit(s.image.size(), rect);
        if ((unscaled || moving) && !s.fitted.isEmpty())
            s.copy = dc.renderer.layerImage(
                QStringLiteral("fit|%1x%2|").arg(s.fitted.width()).arg(s.fitted.height()) + path, s.fitted.size(),
                [&](QPainter &fp) { fp.drawImage(QRectF(QPointF(0, 0), s.fitted.size()), s.image); });
        return s;
    };
    auto show = [&](const Shown &s) {
        if (s.image.isNull())
            return;
        p.setOpacity(base * s.opacity);
        if (!s.copy.isNull() && unscaled)
            drawOpaquePart(p, dc.renderer, s.fitted.topLeft(), s.copy);
        else if (!s.copy.isNull())
            drawScaled(p, QRectF(s.fitted.topLeft(), QSizeF(s.copy.size())), s.copy);
        else
            Renderer::drawImage(p, s.image, rect);
    };
    const Shown current = prepare(r.current, 1 - r.mix);
    const Shown next = r.mix > 0 ? prepare(r.next, r.mix) : Shown{};
    if (!unscaled || !crossFade(p, dc.renderer, current, next)) {
        show(current);
        show(next);
    }
    if (!(r.mix > 0) && paths.size() > 1)
        dc.renderer.image(paths[qsizetype(r.next)]);
    p.setOpacity(base);
}

} // namespace tvx
