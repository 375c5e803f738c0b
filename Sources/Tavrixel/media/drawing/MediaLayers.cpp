// The media picture (full screen on black, or in a placed 16:9 window that
// zooms with its fade) and the commercial break's countdown box.

#include "media/drawing/MediaLayers.h"

#include "football/SportsState.h"
#include "graphics/FadedCopy.h"
#include "graphics/MediaFrameSource.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/SafeArea.h"
#include "graphics/renderer/TextBoxes.h"
#include "graphics/renderer/TextLines.h"
#include "media/MediaGraphics.h"
#include "media/drawing/LFrameDrawing.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tvx {

namespace {

// Opaque black under the picture, both at the painter's opacity. A picture
// whose pixels are all opaque hides the black under its whole pixels, so
// there the black is left out and the picture is copied over.
void drawOnBlack(QPainter &p, Renderer &renderer, const QImage &picture, const QRectF &rect)
{
    const QRectF fitted = Renderer::aspectFit(picture.size(), rect);
    // The whole pixels lying fully inside the fitted picture. QRect takes its last pixel as a
    // corner, hence the - 1: a picture from 0.5 to 100.5 covers pixels 1 to 99.
    const QRect covered(QPoint(int(std::ceil(fitted.left())), int(std::ceil(fitted.top()))),
                        QPoint(int(std::floor(fitted.right())) - 1, int(std::floor(fitted.bottom())) - 1));
    const QTransform &t = p.transform();
    // `covered` is counted in the painter's coordinates, so it names output pixels only when the
    // painter moves by whole pixels; zoomed or at half a pixel, the picture's edges would blend
    // with what lies below instead of black.
    const bool wholePixels = t.type() <= QTransform::TxTranslate && std::abs(t.dx() - std::round(t.dx())) < 1e-6
        && std::abs(t.dy() - std::round(t.dy())) < 1e-6;
    if (!(p.opacity() >= 1) || !wholePixels || covered.isEmpty() || !renderer.opaque(picture)) {
        p.fillRect(rect, Qt::black);
        Renderer::drawImage(p, picture, rect);
        return;
    }
    p.save();
    const QRect outer = rect.toAlignedRect();
    // Black goes only round the covered pixels, and still under the partly covered edge. The clip
    // is dropped again before the picture, which needs the whole area.
    p.setClipRegion(QRegion(outer).subtracted(covered), Qt::IntersectClip);
    p.fillRect(rect, Qt::black);
    p.restore();
    Renderer::drawImage(p, withoutAlpha(picture), rect);
}

} // namespace

// The placement gives the centre and the width as fractions of the output. At 1920 x 1080 with x,
// y and scale all 0.5, the window is 960 x 540 with its top left at (480, 270).
QRectF mediaWindowRect(const Placement &window, double w, double h)
{
    const double ww = w * window.scale;
    const double wh = ww * 9 / 16;
    return QRectF(w * window.x - ww / 2, h * window.y - wh / 2, ww, wh);
}

double mediaWindowZoom(double f)
{
    // A cubic ease-out: 0.9 at f = 0, already 0.9875 at 0.5 and 1 at the end. The clamp keeps a
    // fade outside 0 to 1 from zooming further.
    const double rest = 1 - std::clamp(f, 0.0, 1.0);
    return 0.9 + 0.1 * (1 - rest * rest * rest);
}

void drawMedia(DrawContext &dc, const GraphicsState &state)
{
    const MediaGraphics &m = state.part<MediaGraphics>();
    const double f = m.fade.value(dc.time);
    if (!(f > Fade::shownThreshold))
        return;
    MediaFrameSource *source = dc.renderer.mediaSource();
    if (!source)
        return;
    const QImage picture = source->currentFrame(dc.time);
    // Without a picture nothing is drawn, not even the black.
    if (picture.isNull())
        return;
    QPainter &p = dc.painter;
    const double w = dc.width;
    const double h = dc.height;
    p.setOpacity(std::min(f, 1.0));
    if (m.layout != MediaLayout::window) {
        const QRectF all(0, 0, w, h);
        // What the L-frame's opaque bands hide is not worth a copy.
        if (const auto shown = lframeUncovered(dc, state)) {
            // The region's rectangles do not overlap, so no pixel is blended twice during a fade.
            // Each needs its own save and restore: clips intersect, and a second part within the
            // first one's clip would be empty.
            for (const QRect &part : *shown) {
                p.save();
                p.setClipRect(part, Qt::IntersectClip);
                drawOnBlack(p, dc.renderer, picture, all);
                p.restore();
            }
            return;
        }
        drawOnBlack(p, dc.renderer, picture, all);
        return;
    }
    const QRectF window = mediaWindowRect(m.window, w, h);
    // A zero, negative or NaN size fails isValid; a centre that is not finite shows in the left or
    // top edge.
    if (!window.isValid() || !std::isfinite(window.left()) || !std::isfinite(window.top()))
        return;
    const double k = dc.k;
    const double z = mediaWindowZoom(f);
    p.translate(window.center());
    p.scale(z, z);
    p.translate(-window.center());
    if (m.border) {
        const QRectF frame = window.adjusted(-10 * k, -10 * k, 10 * k, 10 * k);
        // The card gets the fade as an argument, so the painter's opacity is 1 for it and is put
        // back for the picture.
        p.setOpacity(1);
        dc.renderer.glass(p, frame, 18 * k, state.part<SportsState>().match->theme.panelColor, k, std::min(f, 1.0), true);
        p.setOpacity(std::min(f, 1.0));
    }
    QPainterPath rounded;
    const double r = std::min({10 * k, window.width() / 2, window.height() / 2});
    rounded.addRoundedRect(window, r, r);
    p.setClipPath(rounded, Qt::IntersectClip);
    drawOnBlack(p, dc.renderer, picture, window);
}

// Minutes are not wrapped into hours; 64.2 seconds left become 65, shown as "1:05". The clamp also
// keeps the cast within range, but lets NaN through, which drawAdCountdown turns away beforehand.
QString adCountdownText(double remaining)
{
    // A hand-edited end far away still makes a number.
    const auto s = static_cast<long long>(std::ceil(std::clamp(remaining, 0.0, 1e9)));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

namespace {

QString adCountdownLabel(Renderer &renderer, const GraphicsState &state, double w, double k)
{
    const QString &font = state.part<SportsState>().match->theme.boldFont;
    const double tw = textWidth(renderer, QStringLiteral("00:00"), font, 38 * k);
    // At most 0.45 a side, so a tenth of the width is left before the paddings and the time's slot
    // are taken off.
    const double margin = std::isfinite(state.global.margin) ? std::clamp(state.global.margin, 0.0, 0.45) : 0;
    // The box is at most the safe width: a longer label is cut with "…".
    return elidedText(renderer, shownLine(state.part<MediaGraphics>().countdownText).toUpper(), font, 24 * k,
                      std::max(w * (1 - 2 * margin) - 70 * k - tw, 0.0));
}

} // namespace

QRectF adCountdownBox(Renderer &renderer, const GraphicsState &state, double w, double h, double k)
{
    const QString &font = state.part<SportsState>().match->theme.boldFont;
    const double lw = textWidth(renderer, adCountdownLabel(renderer, state, w, k), font, 24 * k);
    const double tw = textWidth(renderer, QStringLiteral("00:00"), font, 38 * k);
    // 70 k is the 24 k padding at either end, as paintAdBox uses it, and a gap of 22 k between
    // label and time.
    const double bw = 70 * k + lw + tw;
    const double bh = 64 * k;
    const double margin = std::isfinite(state.global.margin) ? state.global.margin : 0;
    const double right = w - w * margin;
    const double bottom = h - h * margin;
    return QRectF(right - bw, bottom - bh, bw, bh);
}

namespace {

void paintAdBox(DrawContext &dc, const SportsTheme &theme, const QString &label, const QString &time,
                const QRectF &box, double alpha)
{
    const double k = dc.k;
    QPainter &p = dc.painter;
    dc.renderer.glass(p, box, 0.3 * 64 * k, theme.panelColor, k, alpha, true);
    p.setOpacity(alpha);
    const double middle = box.center().y();
    drawText(dc, label, theme.boldFont, 24 * k, theme.accentColor, box.left() + 24 * k, middle, TextAlign::left, 0,
             true);
    // Set from the right edge, so a time narrower than its slot leaves the spare room beside the
    // label and its last digit stays in place.
    drawText(dc, time, theme.boldFont, 38 * k, theme.textColor, box.right() - 24 * k, middle, TextAlign::right);
}

// Whatever paintAdBox draws from has to be in the key, or an old picture would be shown after a
// change. The box counts from the picture's origin, so moving it by whole pixels keeps the
// picture: at k = 1 a left edge at 1500.25 or 1600.25 gives 64.25 alike. Seventeen digits tell any
// two doubles apart.
QString adBoxKey(const SportsTheme &theme, const QString &label, const QString &time, const QRectF &box,
                 const QPointF &origin, double k)
{
    auto number = [](double v) { return QString::number(v, 'g', 17); };
    auto colour = [&](const RGBA &c) {
        return number(c.r) + ',' + number(c.g) + ',' + number(c.b) + ',' + number(c.a) + '|';
    };
    return QStringLiteral("adbox|") + number(box.left() - origin.x()) + ',' + number(box.top() - origin.y()) + ','
        + number(box.width()) + ',' + number(box.height()) + ',' + number(k) + '|' + colour(theme.panelColor)
        + colour(theme.accentColor) + colour(theme.textColor) + theme.boldFont + '|' + label + '|' + time;
}

} // namespace

void drawAdCountdown(DrawContext &dc, const GraphicsState &state)
{
    const MediaGraphics &m = state.part<MediaGraphics>();
    if (!m.countdownOn)
        return;
    const double f = std::min(m.fade.value(dc.time), 1.0);
    if (!(f > 0.01))
        return;
    keepOffCrawl(dc, true);
    // A paused break holds its time left.
    const double remaining = m.countdownLeft(dc.time);
    // At zero the box goes away, so the last time shown is "0:01".
    if (!(remaining > 0) || !std::isfinite(remaining))
        return;
    const double k = dc.k;
    const SportsTheme &theme = state.part<SportsState>().match->theme;
    const QString label = adCountdownLabel(dc.renderer, state, dc.width, k);
    const QString time = adCountdownText(remaining);
    const QRectF box = adCountdownBox(dc.renderer, state, dc.width, dc.height, k);
    if (f >= 1) {
        // Shown fully, the box is one picture per second: the frames between
        // two seconds copy it instead of laying the glyphs again, and a new
        // second takes the card from the glass cache. The picture reaches
        // beyond the card's shadow and stands on whole pixels.
        const double reach = std::ceil(60 * k) + 4;
        // `reach` is whole, so the origin is too. The extra pixel in the size is for the fraction
        // cut off the box's corner: a left edge at 0.6 with a width of 100.5 ends 101.1 from the
        // floor, within the 102 allowed.
        const QPointF origin(std::floor(box.left()) - reach, std::floor(box.top()) - reach);
        const QSizeF size(std::ceil(box.width()) + 1 + 2 * reach, std::ceil(box.height()) + 1 + 2 * reach);
        const QImage picture =
            dc.renderer.layerImage(adBoxKey(theme, label, time, box, origin, k), size, [&](QPainter &bp) {
                bp.translate(-origin);
                DrawContext inPicture{bp, dc.width, dc.height, k, dc.time, dc.wallTime, dc.renderer};
                const UnnotedLines inItsOwnPlace;
                paintAdBox(inPicture, theme, label, time, box, 1);
            });
        if (!picture.isNull()) {
            drawUnscaled(dc.painter, origin, picture);
            // A cached picture is not painted again, so its lines are noted here for the frame.
            // Sizes and positions repeat those in paintAdBox and have to change with them.
            if (notingLines()) {
                const double middle = box.center().y();
                noteLine(dc, label, theme.boldFont, 24 * k, box.left() + 24 * k, middle, TextAlign::left, true);
                noteLine(dc, time, theme.boldFont, 38 * k, box.right() - 24 * k, middle, TextAlign::right, false);
            }
            return;
        }
    }
    // Taken while the box fades, and when no picture could be had.
    paintAdBox(dc, theme, label, time, box, f);
}

GraphicsLayers mediaLayers()
{
    // The L-frame has to come after the media picture, as drawMedia leaves out what the frame's
    // opaque bands will hide.
    return {functionLayer(100, drawMedia), functionLayer(200, drawLFrame), functionLayer(800, drawSponsors),
            functionLayer(1900, drawAdCountdown)};
}

} // namespace tvx
