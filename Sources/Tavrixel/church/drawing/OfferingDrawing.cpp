// The tithes-and-offerings layer: what its layouts share, and the card.

#include "church/drawing/OfferingDrawing.h"

#include "church/ChurchGraphics.h"
#include "church/drawing/ChurchDrawing.h"
#include "church/drawing/ChurchLayers.h"
#include "church/drawing/TextWrap.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/FittedLine.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/SafeArea.h"
#include "graphics/renderer/TextLines.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace tvx {

namespace {

// No text shrinks below this share of its set size, so it stays readable.
constexpr double readable = 0.6;

// Shrinks in steps of 0.92 and re-wraps after each step, since a smaller size puts more words on a
// line. Having more than `maxLines` lines is the overflow signal for both the loop and the cut
// below.
FittedLines fitLines(Renderer &renderer, const QString &text, const QString &font, double start, double smallest,
                     int maxLines, int most, double maxWidth)
{
    FittedLines f{wrap(renderer, text, font, start, maxWidth, maxLines), start};
    // The size is compared before the step, so the result can land just under `smallest`: from 26
    // toward 18 it goes 23.92, 22.01, 20.25, 18.63 and ends at 17.14. The last condition stops the
    // loop before a step would go below 60 % of `start`.
    while (f.lines.size() > maxLines && f.size > smallest && 0.92 * f.size >= readable * start) {
        f.size *= 0.92;
        f.lines = wrap(renderer, text, font, f.size, maxWidth, maxLines);
    }
    // Still too long at the final size: the text is wrapped again with room for `most` lines,
    // because the loop's wrap was limited by `maxLines`, and then cut to `most`.
    if (f.lines.size() > maxLines)
        f.lines = church::keepLines(renderer, wrap(renderer, text, font, f.size, maxWidth, most), most, font, f.size,
                                    maxWidth);
    // A word wider than the line (a pasted link) is cut, never shrunk past reading.
    for (QString &line : f.lines)
        line = elidedText(renderer, line, font, f.size, maxWidth);
    return f;
}

} // namespace

FittedLines fittedWrap(DrawContext &dc, const QString &slot, const QString &text, const QString &font, double start,
                       double smallest, int maxLines, double maxWidth)
{
    // Never below the smallest size on air; at most `maxLines`, the last cut with "…".
    start = std::max(start, smallestTextSize(dc));
    smallest = std::max(smallest, smallestTextSize(dc));
    // The size is tested before each step, so it may end one step below the smallest.
    const double last = std::max(0.92 * smallest, smallestTextSize(dc));
    // A `maxLines` of 0 or less still leaves one line to keep.
    const int most = std::max(maxLines, 1);
    // Only what can show is laid out, off the output's thread.
    const QString shown = wrapShown(text, most, last, maxWidth);
    // Holds the inputs the layout depends on, so a change to one of them asks for a new layout.
    // The free text comes last, after the fixed fields.
    const QString key = "fit|" + font + '|' + QString::number(start) + '|' + QString::number(smallest) + '|' +
                        QString::number(maxLines) + '|' + QString::number(most) + '|' + QString::number(maxWidth) +
                        '|' + shown;
    Renderer &renderer = dc.renderer;
    // The work may run on another thread after this call has returned, so the lambda copies its
    // inputs and takes just the renderer by reference.
    const auto laid = renderer.textLayout<FittedLines>(
        slot, key, [&renderer, shown, font, start, smallest, maxLines, most, maxWidth] {
            return fitLines(renderer, shown, font, start, smallest, maxLines, most, maxWidth);
        });
    // While no layout is ready the caller gets zero lines but a usable size, so its height sums
    // still work and simply leave the text out.
    return laid ? *laid : FittedLines{{}, start};
}

namespace {

// A lower bound, at unit 1, for the size fitLines can end at. For 40 toward 26 it is max(23.92,
// 24) = 24; for 24 toward 17 it is max(15.64, 14.4) = 15.64. fittedTexts uses it to decide how
// much text could show at all.
double lowestSize(const TextFit &fit)
{
    return std::max(0.92 * fit.smallest, readable * fit.start);
}

// A block with a `width` narrows along with its unit, so its line breaks stay much the same; one
// with a `column` keeps its pixels, so smaller text gets more words on a line.
double textWidthAt(const OfferingBlock &block, double u)
{
    return block.width > 0 ? block.width * u : block.column;
}

// Lays out both texts at one unit and adds up the height the block needs there. `floor` is in
// pixels and does not scale with `u`, so text resting on it stops getting smaller as the unit
// drops.
OfferingTexts textsAt(Renderer &renderer, const QString &title, const QString &message, const QString &titleFont,
                      const QString &font, const OfferingBlock &b, double u, double floor)
{
    OfferingTexts t{u, {}, {}, textWidthAt(b, u), 0};
    const auto fit = [&](const QString &text, const QString &face, const TextFit &f) {
        return fitLines(renderer, text, face, std::max(f.start * u, floor), std::max(f.smallest * u, floor), f.lines,
                        f.lines, t.textWidth);
    };
    t.title = fit(title, titleFont, b.title);
    t.message = fit(message, font, b.message);
    const double nt = double(t.title.lines.size());
    const double nm = double(t.message.lines.size());
    // Must add up to what the layouts draw. With `fixed` 88, one title line of 40 at lead 1.2, a
    // gap of 16 and two message lines of 24 at lead 1.3, unit 1 gives 88 + 48 + 16 + 62.4 = 214.4.
    // An empty message takes its gap away too.
    t.height = b.fixed * u + nt * b.title.lead * t.title.size +
               (nm > 0 ? b.messageGap * u + nm * b.message.lead * t.message.size : 0);
    return t;
}

} // namespace

// Works in three tries inside the cached layout: the unit asked for, then one scaled by how far
// the block overshoots `room`, then the least unit computed up front.
std::shared_ptr<const OfferingTexts> fittedTexts(const OfferingFrame &f, const QString &slot,
                                                 const OfferingBlock &block, double u, double room)
{
    const QString &titleFont = f.c.theme.boldFont;
    const QString &font = f.c.theme.font;
    // Whole pixels keep the key steady when the room changes by a fraction. A room that is not
    // finite counts as 0, which turns the height limit off below.
    room = std::isfinite(room) ? std::floor(room) : 0;
    // At this unit even every line at its start size fits: no smaller one is needed.
    const double tallest = block.fixed + block.title.lines * block.title.lead * block.title.start +
                           block.messageGap + block.message.lines * block.message.lead * block.message.start;
    // For the side panel with a QR and no rows, `tallest` is 492 + 96 + 16 + 156 = 760, so a room
    // of 600 gives at most 600 / 760 = 0.79.
    const double least = room > 0 ? std::min(u, room / tallest) : u;
    // Only what can show is laid out, off the output's thread.
    const double width = textWidthAt(block, least);
    // The least unit has the smallest letters, so text cut for it is long enough for the larger
    // units tried first.
    const QString shownTitle = wrapShown(f.title, block.title.lines, lowestSize(block.title) * least, width);
    const QString shownMessage = wrapShown(f.message, block.message.lines, lowestSize(block.message) * least, width);
    QString key = "texts|" + titleFont + '|' + font + '|' + QString::number(u) + '|' + QString::number(room);
    for (double n : {block.title.start, block.title.smallest, double(block.title.lines), block.title.lead,
                     block.message.start, block.message.smallest, double(block.message.lines), block.message.lead,
                     block.fixed, block.messageGap, block.width, block.column})
        key += '|' + QString::number(n);
    const double floor = smallestTextSize(f.dc);
    // The title's length marks where it ends; without it "AB" + "C" and "A" + "BC" would share a
    // key and one would show the other's layout.
    key += '|' + QString::number(floor) + '|' + QString::number(shownTitle.size()) + '|' + shownTitle + shownMessage;
    Renderer &renderer = f.dc.renderer;
    return renderer.textLayout<OfferingTexts>(
        slot, key, [&renderer, shownTitle, shownMessage, titleFont, font, block, u, room, least, floor] {
            OfferingTexts t = textsAt(renderer, shownTitle, shownMessage, titleFont, font, block, u, floor);
            if (!(room > 0) || t.height <= room)
                return t;
            // Lines break alike at a proportionally smaller unit, so this
            // mostly fits; the least unit always does.
            t = textsAt(renderer, shownTitle, shownMessage, titleFont, font, block, u * room / t.height, floor);
            return t.height <= room ? t
                                    : textsAt(renderer, shownTitle, shownMessage, titleFont, font, block, least, floor);
        });
}

void drawQR(Renderer &renderer, QPainter &painter, const QImage &image, const QRectF &rect, double k, double alpha)
{
    // Written as a negated comparison so that a NaN side is turned away as well as zero and
    // negative ones.
    if (!(rect.width() > 0) || !(rect.height() > 0))
        return;
    // The plate and its shadow are cached: the blur is costly and the plate rarely changes size.
    const double pad = std::ceil(6 * k + 30 * k) + 2;
    const double pw = std::round(rect.width());
    const double ph = std::round(rect.height());
    // Built from whole pixels and thousandths of `k`, so tiny differences reuse the same plate.
    // The pop is a painter transform and leaves `rect` alone, so it does not add new keys.
    const QString key = "qrplate|" + QString::number(qint64(pw)) + '|' + QString::number(qint64(ph)) + '|' +
                        QString::number(qint64(k * 1000));
    const QImage plate = renderer.layerImage(key, QSizeF(pw + 2 * pad, ph + 2 * pad), [&](QPainter &p) {
        church::paintWithShadow(p, 6 * k, 20 * k, 0.35, [&](QPainter &q) {
            Renderer::fill(q, QRectF(pad, pad, pw, ph), RGBA{1, 1, 1, 1}, std::min({pw / 2, 16 * k, ph / 2}));
        });
    });
    painter.save();
    // Multiplies the opacity already set on the painter, so callers must not leave a text fade on
    // it when they draw the code.
    painter.setOpacity(painter.opacity() * alpha);
    const QRectF padded(rect.left() - pad, rect.top() - pad, rect.width() + 2 * pad, rect.height() + 2 * pad);
    // Without a cached plate a plain white one is filled straight away, so the code still has its
    // light ground. With one, drawStill is tried first and the scaled draw covers the cases it
    // declines.
    if (plate.isNull())
        Renderer::fill(painter, rect, RGBA{1, 1, 1, 1}, std::min({rect.width() / 2, 16 * k, rect.height() / 2}));
    else if (!church::drawStill(painter, padded.topLeft(), plate))
        painter.drawImage(padded, plate);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // A white border of 6 % stays on each side: a plate of 380 leaves 334.4 for the code.
    const QRectF inner = rect.adjusted(0.06 * rect.width(), 0.06 * rect.height(), -0.06 * rect.width(),
                                       -0.06 * rect.height());
    // At rest the code is copied from a picture scaled once to its place;
    // while it pops it is scaled on the fly.
    const QRectF fit = Renderer::aspectFit(image.size(), inner);
    const QSizeF whole(std::round(fit.width()), std::round(fit.height()));
    bool copied = false;
    // Anything beyond a translation means the code is being scaled, and a picture made for the
    // resting size would not match.
    if (painter.transform().type() <= QTransform::TxTranslate) {
        const QImage scaled = renderer.layerImage("qrcode|" + QString::number(image.cacheKey()), whole,
                                                  [&](QPainter &p) {
                                                      p.setRenderHint(QPainter::SmoothPixmapTransform, false);
                                                      p.drawImage(QRectF(QPointF(0, 0), whole), image);
                                                  });
        copied = !scaled.isNull() && church::drawStill(painter, fit.topLeft(), scaled);
    }
    // Covers the pop, a scaled picture that is not there yet and a position drawStill declines.
    if (!copied)
        Renderer::drawImage(painter, image, inner);
    painter.restore();
}

// Draws each row as label, a gap of half the size, then the value. The size is raised to the
// smallest allowed before the row height is taken, so a caller that reserves height must apply the
// same minimum, as drawCard does with `rowSize`.
double drawInfoLines(DrawContext &dc, const std::vector<std::pair<QString, QString>> &rows, const ChurchTheme &theme,
                     double x, double top, double width, double size, bool center)
{
    Renderer &renderer = dc.renderer;
    size = std::max(size, smallestTextSize(dc));
    const double rowH = 1.55 * size;
    const double labelSize = std::max(0.72 * size, smallestTextSize(dc));
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString label = church::upper(rows[i].first);
        const double lw = textWidth(renderer, label, theme.boldFont, labelSize);
        // What the label and gap leave for the value; at least 10 pixels, so a very long label
        // cannot make the width zero or negative.
        const double free = std::max(width - lw - 0.5 * size, 10.0);
        const FittedLine value = fittedLine(renderer, rows[i].second, theme.boldFont, size, free, readable);
        const double fv = std::min(free, textWidth(renderer, value.text, theme.boldFont, value.size));
        const double yc = top + rowH * (double(i) + 0.5);
        // Centres label, gap and value as one group. In a width of 492 with a label of 100, a gap
        // of 12 and a value of 200, `free` is 380 and the row starts 90 in, leaving 90 on the
        // right too.
        const double x0 = center ? x + (free - fv) / 2 : x;
        drawText(dc, label, theme.boldFont, labelSize, theme.accentColor, x0, yc);
        drawText(dc, value.text, theme.boldFont, value.size, theme.textColor, x0 + lw + 0.5 * size, yc,
                 TextAlign::left, free);
    }
    return rowH * double(rows.size());
}

void drawPoppedQR(const OfferingFrame &f, const QRectF &rect, double u)
{
    // popProgress stays at about 0 until v passes 0.3, so the code is skipped for the first part
    // of the fade-in.
    if (f.qr.isNull() || !(f.pop > 0.001))
        return;
    QPainter &p = f.dc.painter;
    p.save();
    // Moving the origin to the centre and back makes the scale grow the code in place instead of
    // away from the frame's corner.
    p.translate(rect.center());
    p.scale(f.pop, f.pop);
    p.translate(-rect.center());
    drawQR(f.dc.renderer, p, f.qr, rect, u, f.v);
    p.restore();
}

namespace {

// A null image is the signal for "no code": the layouts test it and drop the code's space from
// their sizes.
QImage qrImageOf(Renderer &renderer, const ChurchGraphics &c)
{
    switch (c.offeringSettings.qrSource) {
    case OfferingQRSource::pix: return c.offeringQR;
    case OfferingQRSource::image: return renderer.image(c.offeringSettings.qrImagePath);
    case OfferingQRSource::none: break;
    }
    return {};
}

// Back-eased: overshoots to about 1.1 near v = 0.7, then settles at 1.
double popProgress(double v)
{
    // Up to v = 0.3 `d` is -1 and the terms cancel to 0. At v = 1 `d` is 0 and the result is
    // exactly 1, so the transform scales no more and drawQR can use its copied picture.
    const double d = church::clamp01((v - 0.3) / 0.7) - 1;
    return 1 + 2.70158 * d * d * d + 1.70158 * d * d;
}

// Sizes the card from its contents first, then draws the panel, the code at the left and the text
// column beside it. The text is centred on the card by `columnH`, so that sum and the steps of `y`
// below must stay in agreement.
void drawCard(const OfferingFrame &f, const QRectF &safe)
{
    DrawContext &dc = f.dc;
    const ChurchTheme &theme = f.c.theme;
    const bool hasQR = !f.qr.isNull();
    // No wider than the safe area, at a smaller unit when it must.
    double u = church::placementUnit(dc.k, f.o.placement.scale);
    // The full design width is 60 + 268 + 780 = 1108 with a code and 840 without, so a safe width
    // of 1000 limits the unit to about 0.90 or 1.19.
    u = std::min(u, safe.width() / (60 + (hasQR ? 236 + 32 : 0) + 780));
    const double Q = hasQR ? 236 * u : 0;
    const FittedLines message =
        fittedWrap(dc, QStringLiteral("offering|message"), f.message, theme.font, 26 * u, 18 * u, 3, 780 * u);
    const double nm = double(message.lines.size());
    const double nr = double(f.rows.size());
    const double rowSize = std::max(27 * u, smallestTextSize(dc));
    // At unit 1, two message lines of 26 and three rows of 27 need 50 + 67.6 + 14 + 125.55 =
    // 257.15, which is more than the code's 236 and so sets the card's height.
    const double columnH = 50 * u + nm * 1.3 * message.size + (nr > 0 ? 14 * u : 0) + nr * 1.55 * rowSize;
    const double H = 60 * u + std::max(columnH, Q);
    const double W = 60 * u + (hasQR ? Q + 32 * u : 0) + 780 * u;
    // The slide is added after the card is moved inside the safe area; the other way round, the
    // move could swallow part of it. The card starts 30 units low and rises to its place.
    const QRectF card =
        keptInside(QRectF(dc.width * f.o.placement.x - W / 2, dc.height * f.o.placement.y - H / 2, W, H), safe)
            .translated(0, (1 - f.slide) * 30 * u);
    if (W > 1 && H > 1)
        dc.renderer.glass(dc.painter, card, 24 * u, theme.panelColor, u, f.v, true);
    church::lightSweep(dc.painter, card, 24 * u, (f.v - 0.2) / 0.8, f.v * 0.5);

    const QRectF qr(card.left() + 30 * u, card.center().y() - Q / 2, Q, Q);
    drawPoppedQR(f, qr, u);

    const double xc = hasQR ? qr.right() + 32 * u : card.left() + 30 * u;
    const double yt = card.center().y() - columnH / 2;
    QPainter &p = dc.painter;
    p.save();
    // The text comes in later than the panel: its factor is 0 until v = 0.4, and at v = 0.7 it is
    // 0.5, for an opacity of 0.35.
    p.setOpacity(f.v * f.text);
    const FittedLine title = fittedLine(dc.renderer, f.title, theme.boldFont, 40 * u, 780 * u, 0.6, smallestTextSize(dc));
    drawText(dc, title.text, theme.boldFont, title.size, theme.accentColor, xc, yt + 22 * u, TextAlign::left, 0, true);
    double y = yt + 50 * u;
    for (const QString &line : message.lines) {
        // 0.65 of the size is half the 1.3 line pitch, so the text sits in the middle of its line.
        drawText(dc, line, theme.font, message.size, theme.textColor, xc, y + 0.65 * message.size, TextAlign::left,
                 780 * u);
        y += 1.3 * message.size;
    }
    if (!f.rows.empty())
        drawInfoLines(dc, f.rows, theme, xc, y + 14 * u, 780 * u, rowSize, false);
    p.restore();
}

} // namespace

namespace {

// The bank-detail rows of the settings as far as a line shows them.
std::vector<std::pair<QString, QString>> shownRows(OfferingSettings o)
{
    // `o` is a copy, so the fields can be shortened here without touching the stored settings, and
    // infoLines then builds the rows from the short ones.
    for (QString *field : {&o.pixKey, &o.bank, &o.agency, &o.account, &o.holder, &o.document})
        *field = shownLine(*field);
    return o.infoLines();
}

} // namespace

void drawOffering(DrawContext &dc, const GraphicsState &state)
{
    // Far more than any layout shows (fittedWrap cuts what it lays out), so
    // that no frame works through a pasted book.
    constexpr qsizetype titleCharacters = 4000;
    constexpr qsizetype messageCharacters = 40000;
    const ChurchGraphics &c = state.part<ChurchGraphics>();
    const double v = c.offering.value(dc.time);
    // Leaves before any text, image or layout work while the layer is hidden.
    if (!(v > Fade::shownThreshold))
        return;
    keepOffCrawl(dc, c.offeringSettings.layout != OfferingLayout::fullscreen);
    const OfferingSettings &o = c.offeringSettings;
    // Filled by position, so these values must follow the order of OfferingFrame's members;
    // swapped doubles would compile unnoticed. It refers to `dc`, `c` and `o` instead of copying
    // them and must not outlive this call.
    const OfferingFrame f{dc,
                          c,
                          o,
                          v,
                          qrImageOf(dc.renderer, c),
                          church::upper(shownStart(o.title, titleCharacters)),
                          shownStart(o.message, messageCharacters).trimmed(),
                          shownRows(o),
                          v > 0 ? church::easeOut(v / 0.8) : 0,
                          popProgress(v),
                          church::clamp01((v - 0.4) / 0.6)};
    const QRectF safe = safeArea(state, dc.width, dc.height, dc.time);
    switch (o.layout) {
    case OfferingLayout::card: drawCard(f, safe); break;
    case OfferingLayout::side: drawOfferingSide(f, safe); break;
    case OfferingLayout::fullscreen: drawOfferingFullscreen(f, safe); break;
    }
}

} // namespace tvx
