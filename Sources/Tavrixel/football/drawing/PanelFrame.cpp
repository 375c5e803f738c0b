/*
 * Holds the drawing and measuring that panels share: a glass card with its title tag and passing
 * sheen, the fitting of rows into a height, shadowed text and glows. The tag's ground, shadowed
 * text and glows are asked of the renderer's layerImage under a key made from what shapes them,
 * and are painted directly when it returns a null image. A list panel asks panelRoom and
 * designFloor for its limits, passes them to fitList and gives the resulting height to glassFrame.
 * That order matters, because the limits are read from the painter's transform, which glassFrame
 * may change.
 */
#include "football/drawing/PanelFrame.h"

#include "football/Match.h"
#include "football/drawing/Easing.h"
#include "football/drawing/FootballPaint.h"
#include "football/drawing/TextBoxes.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/SafeArea.h"
#include "graphics/renderer/TextLines.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace tvx {

// The card's rise runs while a goes from 0 to 0.35 and the tag's entry from 0.15 to 0.45, so the
// two overlap.
FrameEntry FrameEntry::at(double a)
{
    return {contentAlpha(a), easing::outCubic(a / 0.35), easing::outCubic((a - 0.15) / 0.3)};
}

// The painter applies these to a point in reverse: centre to the origin, scale, then back. The
// change stays on the painter, so callers wrap it in save and restore.
void scaleAbout(QPainter &painter, QPointF centre, double scale)
{
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
}

// Each row takes 0.3 of the progress and starts 0.04 after the one above. With a start of 0.3, row
// 5 runs from 0.5 to 0.8, while row 12 would start at 0.78 and is held to 0.7 to 1, so late rows
// still finish by 1.
double rowP(double v, int i, double start)
{
    double s = start + 0.04 * i;
    double e = s + 0.3;
    if (s > 0.7) {
        s = 0.7;
        e = 1.0;
    }
    return easing::outCubic((v - s) / (e - s));
}

namespace {

void drawSheen(QPainter &p, const QRectF &r, double k, double opacity, double t)
{
    p.save();
    p.setOpacity(p.opacity() * opacity);
    const double radius = std::min({20 * k, r.width() / 2, r.height() / 2});
    QPainterPath shape;
    shape.addRoundedRect(r, radius, radius);
    p.setClipPath(shape);
    const double b = std::max(1.6 * r.height(), 80.0);
    // The band's centre travels from b left of the card to b right of it, so the sheen is out of
    // sight at both ends. On a card 1000 by 400, b is 640 and x goes from 640 before the left edge
    // to 1640 after it.
    const double x = r.left() - b + t * (r.width() + 2 * b);
    QLinearGradient band(QPointF(x - b / 2, r.top()), QPointF(x + b / 2, r.bottom()));
    band.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0));
    band.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0.32f));
    band.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    // Beyond the band the gradient carries on with its transparent end colours, so filling the
    // whole card tints only the band.
    p.fillRect(r, band);
    p.restore();
}

// The tag's slanted ground with its shadow is one cached picture per size
// and colour; only its place and opacity change during the entry.
void drawTagGround(DrawContext &dc, const QRectF &tag, const RGBA &color, double opacity)
{
    const double k = dc.k;
    const Shadow shadow{0, 4 * k, 14 * k, RGBA{0, 0, 0, 0.4}};
    // Room on each side for the shadow's blur and drop: at k = 1 that is 14 + 4 + 2 = 20 pixels.
    // The picture is later drawn this far up and left of the tag to make up for it.
    const double pad = std::ceil(shadow.blur + shadow.dy) + 2;
    const QSizeF size(std::ceil(tag.width() + 2 * pad), std::ceil(tag.height() + 2 * pad));
    // Whatever changes the picture has to be in this key, or a tag would be given another's
    // ground.
    const QString key = "tag|" + QString::number(qRound64(tag.width() * 10)) + '|'
        + QString::number(qRound64(tag.height() * 10)) + '|' + QString::number(qint64(k * 1000)) + '|'
        + QString::number(color.r) + ',' + QString::number(color.g) + ',' + QString::number(color.b) + ','
        + QString::number(color.a);
    auto paint = [&](QPainter &q, const QRectF &at) {
        drawWithShadow(q, at, shadow,
                       [&](QPainter &r) { r.fillPath(slantedPath(at, 16 * k), Renderer::color(color)); });
    };
    QPainter &p = dc.painter;
    p.save();
    p.setOpacity(p.opacity() * opacity);
    const QImage image = dc.renderer.layerImage(
        key, size, [&](QPainter &q) { paint(q, QRectF(pad, pad, tag.width(), tag.height())); });
    if (image.isNull())
        paint(p, tag);
    else
        drawPicture(p, QPointF(tag.left() - pad, tag.top() - pad), image);
    p.restore();
}

} // namespace

QRectF glassFrame(DrawContext &dc, const Match &match, double a, double stagger, double width, double height,
                  const QString &title, const RGBA &tagColor)
{
    const double k = dc.k;
    const SportsTheme &theme = match.theme;
    const FrameEntry entry = FrameEntry::at(a);
    const double v = entry.opacity;
    QPainter &p = dc.painter;
    // Kept whole where it has settled, its tag 26 units above it included.
    const QRectF settled((dc.width - width) / 2, (dc.height - height) / 2, width, height);
    // The resting rectangle is used, not the moving one, so the placement stays steady during the
    // entry. No save surrounds this call, so the placement also holds for what the caller draws
    // inside the returned rectangle.
    keepPlacedInside(p, settled.adjusted(0, -26 * k, 0, 0), dc.safeArea);
    const QRectF r = settled.translated(0, 30 * k * (1 - entry.rise));

    if (r.width() > 1 && r.height() > 1 && v > 0.001) {
        p.save();
        const QTransform &placed = p.worldTransform();
        const double s = placed.m11();
        // This needs a plain scale, with or without a shift, that is equal both ways, because
        // glass takes a single factor for its radius and its unit.
        if (entry.rise >= 1 && placed.type() == QTransform::TxScale && s > 0 && s == placed.m22()) {
            // Settled under a scaled placement: the card is painted at the
            // output's own size, so each frame copies it instead of resampling.
            const QRectF onOutput = placed.mapRect(r);
            // The rectangle and s are taken before this, as placed refers to the painter's own
            // transform and is not to be read after the reset.
            p.resetTransform();
            dc.renderer.glass(p, onOutput, 20 * k * s, theme.panelColor, k * s, v, true);
        } else {
            scaleAbout(p, r.center(), 0.94 + 0.06 * entry.rise);
            dc.renderer.glass(p, r, 20 * k, theme.panelColor, k, v, true);
        }
        p.restore();
    }
    if (stagger > 0 && stagger < 1 && v > 0.001)
        drawSheen(p, r, k, v, stagger);

    // The tag ends 36 units inside the card's right edge: a long title is cut.
    const FittedLine shown = footballLine(dc, title, theme.boldFont, 34 * k, width - 152 * k, 34 * k);
    if (!shown.text.isEmpty()) {
        const double u = entry.tag;
        // With its 80 units of padding the widest tag is the card's width less 72, which leaves 36
        // at each side.
        const double tw = textWidth(dc.renderer, shown.text, theme.boldFont, shown.size) + 80 * k;
        // The tag slides in from 50 units to the left. It sits across the card's top edge, 26
        // units above it and 30 below.
        const QRectF tag(r.left() + 36 * k - 50 * k * (1 - u), r.top() - 26 * k, tw, 56 * k);
        const double q = v * u;
        if (q > 0.001) {
            drawTagGround(dc, tag, tagColor, q);
            p.save();
            p.setOpacity(p.opacity() * q);
            drawLine(dc, shown.text, theme.boldFont, shown.size, textColorOn(tagColor), tag.center().x(), tag.center().y(),
                     TextAlign::center, 0, true);
            p.restore();
        }
    }
    return r;
}

// Tries three steps in turn: the full pitch, a tighter pitch that still holds every row, and at
// last fewer rows with one given to a count of the rest. leastPitch wins over the natural pitch
// where it is larger.
ListFit fitList(int count, double naturalPitch, double available, double leastPitch)
{
    ListFit fit;
    fit.natural = naturalPitch;
    fit.pitch = std::max(naturalPitch, leastPitch);
    fit.shown = std::max(count, 0);
    if (count <= 0 || count * fit.pitch <= available)
        return fit;
    const double floorPitch = std::max(ListFit::floorShare * naturalPitch, leastPitch);
    if (count * floorPitch <= available) {
        fit.pitch = available / count;
        return fit;
    }
    // With 20 items, 400 units and a floorPitch of 30, 13 rows fit: 12 items and a count of 8,
    // each row about 30.8 high. At least one row is kept even with no room at all, and it may then
    // overflow.
    const int rows = std::max(1, int(std::floor(std::max(available, 0.0) / floorPitch)));
    fit.shown = rows;
    fit.hidden = count - (rows - 1);
    fit.pitch = std::max(floorPitch, available / rows);
    return fit;
}

QString moreRowsText(int hidden)
{
    return QStringLiteral("+%1").arg(hidden);
}

void drawShadowedText(DrawContext &dc, const QString &text, const QString &fontName, double size, const RGBA &color,
                      QPointF centre, const Shadow &shadow)
{
    if (text.isEmpty() || !(size > 0))
        return;
    const double w = textWidth(dc.renderer, text, fontName, size);
    // Covers the blur and the larger offset on every side, plus 0.3 of the text size to spare. A
    // size of 120 with a blur of 18 and a drop of 6 gives 24 + 2 + 36 = 62.
    const double pad = std::ceil(shadow.blur + std::max(std::abs(shadow.dx), std::abs(shadow.dy))) + 2 + 0.3 * size;
    const QSizeF box(std::ceil(w + 2 * pad), std::ceil(1.6 * size + 2 * pad));
    auto paint = [&](QPainter &q, QPointF at) {
        const QRectF bounds(at.x() - box.width() / 2 + pad, at.y() - box.height() / 2 + pad, box.width() - 2 * pad,
                            box.height() - 2 * pad);
        drawWithShadow(q, bounds, shadow, [&](QPainter &r) {
            drawText(dc.renderer, r, text, fontName, size, color, at.x(), at.y(), TextAlign::center, 0, true);
        });
    };
    // The text comes last because it may itself contain the separators. The centre is left out, so
    // moving text reuses its picture.
    const QString key = "shadowtext|" + fontName + '|' + QString::number(qRound64(size * 100)) + '|'
        + QString::number(color.r) + ',' + QString::number(color.g) + ',' + QString::number(color.b) + ','
        + QString::number(color.a) + '|' + QString::number(shadow.dx) + ',' + QString::number(shadow.dy) + ','
        + QString::number(shadow.blur) + '|' + QString::number(shadow.color.r) + ','
        + QString::number(shadow.color.g) + ',' + QString::number(shadow.color.b) + ','
        + QString::number(shadow.color.a) + '|' + text;
    const QImage image = dc.renderer.layerImage(
        key, box, [&](QPainter &q) { paint(q, QPointF(box.width() / 2, box.height() / 2)); });
    if (image.isNull())
        paint(dc.painter, centre);
    else
        drawPicture(dc.painter, QPointF(centre.x() - box.width() / 2, centre.y() - box.height() / 2), image);
    // Noted on each call, outside paint, since paint need not run when the picture is already
    // cached.
    noteLine(dc, text, fontName, size, centre.x(), centre.y(), TextAlign::center, true);
}

void drawPicture(QPainter &painter, QPointF topLeft, const QImage &image)
{
    // Whole coordinates keep an unscaled picture on the pixel grid, where a fraction would blur
    // it.
    painter.drawImage(QPointF(std::round(topLeft.x()), std::round(topLeft.y())), image);
}

void drawGlow(DrawContext &dc, QPointF centre, double radius, const RGBA &color, double opacity)
{
    if (!(opacity > 0.001) || !(radius > 0))
        return;
    const double side = std::ceil(2 * radius) + 2;
    auto paint = [&](QPainter &q, QPointF at) {
        QRadialGradient glow(at, radius);
        // The colour's own alpha is replaced here, which is why the key below leaves it out. The
        // opacity is applied when the picture is drawn.
        glow.setColorAt(0, Renderer::color(withAlpha(color, 0.75)));
        glow.setColorAt(1, Renderer::color(withAlpha(color, 0)));
        q.setPen(Qt::NoPen);
        q.setBrush(glow);
        q.drawEllipse(at, radius, radius);
    };
    const QString key = "glow|" + QString::number(qRound64(radius * 100)) + '|' + QString::number(color.r) + ','
        + QString::number(color.g) + ',' + QString::number(color.b);
    QPainter &p = dc.painter;
    p.save();
    p.setOpacity(p.opacity() * opacity);
    const QImage image =
        dc.renderer.layerImage(key, QSizeF(side, side), [&](QPainter &q) { paint(q, QPointF(side / 2, side / 2)); });
    if (image.isNull())
        paint(p, centre);
    else
        drawPicture(p, QPointF(centre.x() - side / 2, centre.y() - side / 2), image);
    p.restore();
}

namespace {

// How much a card `width` design units wide is shrunk to the safe area's
// width once placed: 1 when it fits.
double widthScale(const DrawContext &dc, double width)
{
    const QRectF picture = dc.safeArea.isEmpty() ? QRectF(0, 0, dc.width, dc.height) : dc.safeArea;
    const QTransform &t = dc.painter.worldTransform();
    // hypot gives the length of a transformed horizontal unit, so this holds under rotation as
    // well. A card of 1000 units at k = 2 on a picture 1500 pixels wide gives 0.75.
    const double onOutput = width * dc.k * std::hypot(t.m11(), t.m12());
    return onOutput > picture.width() && onOutput > 0 ? picture.width() / onOutput : 1;
}

} // namespace

QSizeF panelRoom(const DrawContext &dc, double width)
{
    bool invertible = false;
    const QTransform back = dc.painter.worldTransform().inverted(&invertible);
    const QRectF picture = dc.safeArea.isEmpty() ? QRectF(0, 0, dc.width, dc.height) : dc.safeArea;
    // Brings the visible area into the painter's coordinates, where the cards are centred and
    // measured.
    const QRectF seen = invertible ? back.mapRect(picture) : picture;
    const double cx = dc.width / 2, cy = dc.height / 2;
    const double halfW = std::min(cx - seen.left(), seen.right() - cx);
    // A card centred on the frame can grow only as far as the nearer edge allows. For a frame 1080
    // high with a safe area from 0 to 980 at k = 1, that is 440 each way, or 800 units once the 80
    // of margin is off.
    const double halfH = std::min(cy - seen.top(), seen.bottom() - cy);
    // A card that will be shrunk to fit the width has room for more design units: at a scale of
    // 0.5, twice as many.
    const double k = (dc.k > 0 ? dc.k : 1) * widthScale(dc, width);
    return QSizeF(std::max(2 * halfW / k - 80, 0.0), std::max(2 * halfH / k - 80, 0.0));
}

double designFloor(const DrawContext &dc, double width)
{
    // Divided by the same shrink, so text at this size is still at the picture's floor after the
    // card is scaled down.
    return pictureFloor(dc) / ((dc.k > 0 ? dc.k : 1) * widthScale(dc, width));
}

} // namespace tvx
