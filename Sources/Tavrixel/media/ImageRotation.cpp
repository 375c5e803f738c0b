#include "media/ImageRotation.h"

#include "core/Fade.h"
#include "graphics/DrawContext.h"
#include "graphics/Renderer.h"
#include "media/RotationFrame.h"

#include <QPainter>

namespace tvx {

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
