#include "media/ImageRotation.h"

#include "core/Fade.h"
#include "graphics/DrawContext.h"
#include "graphics/Renderer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tvx {

RotationFrame RotationFrame::at(size_t count, double period, double start, double time)
{
    RotationFrame r;
    if (count == 0 || !std::isfinite(period) || !(period > 0))
        return r;
    double e = time - start;
    if (!std::isfinite(e) || e < 0)
        e = 0;
    const double q = std::trunc(e / period);
    const double u = e - period * q;
    r.current = size_t(std::fmod(q, double(count)));
    r.next = (r.current + 1) % count;
    const double d = std::min(period / 3, 0.7);
    if (count > 1 && u > period - d)
        r.mix = std::clamp((u - (period - d)) / d, 0.0, 1.0);
    return r;
}

void drawRotation(DrawContext &dc, const QStringList &paths, double period, double start, double alpha,
                  const QRectF &rect)
{
    if (paths.isEmpty())
        return;
    const RotationFrame r = RotationFrame::at(size_t(paths.size()), period, start, dc.time);
    QPainter &p = dc.painter;
    const double base = p.opacity();
    auto show = [&](size_t index, double share) {
        const QImage image = dc.renderer.image(paths[qsizetype(index)]);
        if (image.isNull() || !(alpha * share > Fade::shownThreshold))
            return;
        p.setOpacity(base * alpha * share);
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
