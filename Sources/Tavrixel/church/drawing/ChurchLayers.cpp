/*
 * Lists the church layers with their orders and paints the captured web page itself. The page's
 * rectangle is worked out first, in output pixels, because the frame store is asked for a picture
 * of that size.
 */
#include "church/drawing/ChurchLayers.h"

#include "church/ChurchGraphics.h"
#include "church/WebFrameStore.h"
#include "core/Fade.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"

#include <QPainter>

#include <algorithm>

namespace tvx {

namespace {

// The web page the web source captured last, at its placement.
void drawWebSource(DrawContext &dc, const GraphicsState &state)
{
    const double v = state.part<ChurchGraphics>().web.value(dc.time);
    if (!(v > Fade::shownThreshold))
        return;
    const auto store = dc.renderer.webFrames();
    if (!store)
        return;
    const WebSourceSettings &web = state.part<ChurchGraphics>().webSettings;
    // The limits keep a stored size of zero, or a huge one, from reaching the rectangle.
    const double w = std::clamp(web.width, 16, 3840);
    const double h = std::clamp(web.height, 16, 2160);
    const double scale = std::max(web.placement.scale, 0.05);
    // The placement gives the centre as a fraction of the frame. With k 1, a 1280 x 720 page at
    // scale 0.5 and centre 0.5, 0.5 of 1920 x 1080 covers 640 x 360 from 640, 360.
    const double dw = dc.k * w * scale;
    const double dh = dc.k * h * scale;
    // On whole pixels, so a page kept at the drawn size is copied, not resampled.
    const QRect rect(qRound(dc.width * web.placement.x - dw / 2), qRound(dc.height * web.placement.y - dh / 2),
                     std::max(qRound(dw), 1), std::max(qRound(dh), 1));
    const QImage page = store->current(rect.size());
    if (page.isNull())
        return;
    dc.painter.setOpacity(v);
    // The store may return another size than asked for; such a page is stretched to the rectangle.
    if (page.size() == rect.size())
        dc.painter.drawImage(rect.topLeft(), page);
    else
        dc.painter.drawImage(QRectF(rect), page);
}

} // namespace

GraphicsLayers churchLayers()
{
    return {functionLayer(300, drawWebSource), functionLayer(1000, drawLyrics), functionLayer(1100, drawVerse),
            functionLayer(1200, drawAnnouncements), functionLayer(1300, drawOffering),
            functionLayer(1800, drawCountdown)};
}

} // namespace tvx
