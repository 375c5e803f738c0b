/*
 * Lays out and paints the lyrics card: box, title tag and text, with a crossfade when the text
 * changes. drawLyrics works out the room inside the safe area, then asks the renderer for the
 * layouts of the current and the previous text. Those go through lyricsLayout, which caches what
 * lyricsLayoutUncached computes, and fitFrame, which drops the lines that do not fit. The box is
 * sized between the two layouts, and drawBlock paints each text from a cached image, so fading and
 * moving do not set the text again.
 */
#include "church/drawing/LyricsDrawing.h"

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
#include "graphics/renderer/TextBoxes.h"
#include "graphics/renderer/TextLines.h"

#include <QPainter>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace tvx {

namespace {

constexpr double lineFactor = 1.24;
// Seconds the crossfade from one text to the next takes.
constexpr double changeSeconds = 0.35;

bool horizontalSpace(QChar c)
{
    // The category test also catches spaces such as the no-break space; line breaks are not
    // matched, as they have been split off before.
    return c == u' ' || c == u'\t' || c.category() == QChar::Separator_Space;
}

// Splits at line feeds, trims both ends of each line and drops those left empty, so blank lines
// between verses take no room on the card.
QStringList sourceLines(const QString &text, bool uppercase)
{
    QString plain = text;
    plain.remove(u'\r');
    QStringList lines;
    for (const QStringView piece : QStringView(plain).split(u'\n')) {
        qsizetype from = 0;
        qsizetype to = piece.size();
        while (from < to && horizontalSpace(piece.at(from)))
            ++from;
        while (to > from && horizontalSpace(piece.at(to - 1)))
            --to;
        if (to > from)
            lines << (uppercase ? church::upper(piece.mid(from, to - from).toString())
                                : piece.mid(from, to - from).toString());
    }
    return lines;
}

// Gives 0 for an empty list.
double widest(Renderer &renderer, const QStringList &lines, const QString &font, double size)
{
    double w = 0;
    for (const QString &line : lines)
        w = std::max(w, textWidth(renderer, line, font, size));
    return w;
}

// Shortest text that reads back as the same number; a whole number keeps ".0".
QString shortest(double value)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString::number(value);
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

qint64 truncated(double value)
{
    // Converting a value outside the integer's range is undefined in C++, so NaN, infinities and
    // huge values become 0. The result is used in cache keys only.
    return std::isfinite(value) && std::abs(value) < 1e15 ? qint64(value) : 0;
}

// The smallest the lyrics shrink to: 0.6 of their size, and never below
// the smallest size on air.
double lyricsFloor(double size, double k)
{
    return std::max(0.6 * size, smallestTextSize(1080 * k));
}

} // namespace

// Lines up to a quarter wider than the box keep their own breaks and are shrunk; anything wider is
// wrapped anew. Both ways stop at the floor, and what is still too wide there is cut.
LyricsLayout lyricsLayoutUncached(Renderer &renderer, const QString &text, const LyricsStyle &style,
                                  const QString &font, double k, double maxW, int most)
{
    QStringList lines = sourceLines(text, style.uppercase);
    const double s0 = k * style.fontSize;
    const double floor = lyricsFloor(s0, k);
    double size = std::max(s0, floor);
    const double wide = widest(renderer, lines, font, size);
    if (wide > 1.25 * maxW) {
        const QString source = lines.join(u'\n');
        lines = wrap(renderer, source, font, size, maxW, std::min(4, most));
        // Each step takes 8 % off while there are more than four lines. From 60 with a floor of 36
        // the sizes are 55.2, 50.8, 46.7, 43.0, 39.6 and 36.4; the next would fall below the
        // floor.
        while (lines.size() > 4 && size * 0.92 >= floor) {
            size *= 0.92;
            lines = wrap(renderer, source, font, size, maxW, std::min(4, most));
        }
        // Four lines could not be reached, so the last wrap, at the smallest size tried, gets the
        // caller's own limit.
        if (lines.size() > 4)
            lines = wrap(renderer, source, font, size, maxW, most);
    } else {
        if (wide > maxW && wide > 0)
            size = maxW * size / wide * 0.98;
        // Five lines shrink to 0.8 and six to 0.67; from seven on the factor stays at 0.6. It
        // comes on top of the shrinking for width.
        if (lines.size() >= 5)
            size *= std::max(4.0 / double(lines.size()), 0.6);
        size = std::max(size, floor);
    }
    // A word or a line longer than the box is cut, never shrunk further.
    for (QString &line : lines)
        line = elidedText(renderer, line, font, size, maxW);
    // Measured again, since cutting may have shortened the widest line.
    return {lines, size, widest(renderer, lines, font, size), size * lineFactor};
}

LyricsLayout lyricsLayout(Renderer &renderer, const QString &text, const LyricsStyle &style, const QString &font,
                          double k, double maxW, double frameWidth, int most)
{
    // Every input of the layout has to be in the key, or a changed setting would bring back an old
    // layout. Widths count in whole pixels and k in thousandths, so smaller differences share an
    // entry. frameWidth takes part only here, not in the layout.
    const QString key = font + u'|' + shortest(style.fontSize) + u'|' +
                        (style.uppercase ? QStringLiteral("true") : QStringLiteral("false")) + u'|' +
                        QString::number(truncated(frameWidth)) + u'|' + QString::number(truncated(k * 1000)) +
                        u'|' + QString::number(truncated(maxW)) + u'|' +
                        (most == allLines ? QString() : QString::number(most) + u'#') + text;
    if (auto hit = layoutCache().find(key)) {
        const LinesBox &box = **hit;
        // The cache holds no line height; it is derived again with the same factor as in
        // lyricsLayoutUncached.
        return {box.lines, box.size, box.width, box.size * lineFactor};
    }
    LyricsLayout layout = lyricsLayoutUncached(renderer, text, style, font, k, maxW, most);
    layoutCache().insert(key, std::make_shared<const LinesBox>(LinesBox{layout.lines, layout.fontSize, layout.width}));
    return layout;
}

namespace {

// Holds references to the draw context and the state, so it must not outlive the drawLyrics call
// that builds it.
struct LyricsFrame {
    DrawContext &dc;
    const ChurchGraphics &c;
    QString font;
    double a = 0;
};

double blockHeight(const LyricsLayout &l)
{
    // An empty layout still counts as one line, so the box never collapses to its padding.
    return l.lineHeight * std::max<qsizetype>(l.lines.size(), 1);
}

// A layout cut to the lines that fit the card's room, the last one ending in an ellipsis.
LyricsLayout fitFrame(Renderer &renderer, LyricsLayout l, const QString &font, double room, double maxWidth)
{
    const int fits = l.lineHeight > 0 ? int(room / l.lineHeight) : 1;
    if (l.lines.size() <= std::max(fits, 1))
        return l;
    l.lines = church::keepLines(renderer, l.lines, fits, font, l.fontSize, maxWidth);
    // keepLines cannot shorten a single long word, so the line is cut here by width. The check
    // after it makes sure the mark of omitted lines is still there.
    l.lines.back() = elidedText(renderer, l.lines.back(), font, l.fontSize, maxWidth);
    if (!l.lines.back().endsWith(u'…'))
        l.lines.back() += u'…';
    l.width = widest(renderer, l.lines, font, l.fontSize);
    return l;
}

void drawBlock(const LyricsFrame &f, const LyricsLayout &l, const QRectF &box, double offset, double alpha)
{
    if (!(alpha > Fade::shownThreshold))
        return;
    DrawContext &dc = f.dc;
    const double k = dc.k;
    // Margin around the text inside the image, so the shadow, 3k lower and 10k wide, is not cut
    // off at the edges. It is 18 at k 1.
    const double e = std::ceil(16 * k) + 2;
    const double inner = std::min(l.width, 0.96 * dc.width);
    const double block = blockHeight(l);
    const QSizeF size(std::ceil(2 * e + inner), std::ceil(2 * e + block));
    const bool shadow = f.c.lyricsStyle.box == LyricsBox::shadow;
    const RGBA &color = f.c.theme.textColor;
    // The key has to cover all that the painting below depends on; a new input left out of it
    // would show an outdated image. The opacity is left out on purpose, as it is applied when the
    // image is drawn.
    const QString key = "lyr|" + f.font + '|' + QString::number(truncated(l.fontSize * 100)) + '|' +
                        QString::number(truncated(k * 1000)) + '|' + QString::number(truncated(dc.width)) + '|' +
                        (shadow ? "true" : "false") + '|' + QString::number(color.r) + ',' +
                        QString::number(color.g) + ',' + QString::number(color.b) + ',' +
                        QString::number(color.a) + '|' + l.lines.join(u'\n');
    Renderer &renderer = dc.renderer;
    const QImage image = renderer.layerImage(key, size, [&](QPainter &p) {
        auto lines = [&](QPainter &q) {
            for (qsizetype i = 0; i < l.lines.size(); ++i)
                drawText(renderer, q, l.lines[i], f.font, l.fontSize, color, e + inner / 2,
                         e + l.lineHeight * (double(i) + 0.5), TextAlign::center);
        };
        if (shadow)
            church::paintWithShadow(p, 3 * k, 10 * k, 0.9, lines);
        else
            lines(p);
    });
    if (image.isNull())
        return;
    const double x = std::round(box.center().x() - image.width() / 2.0);
    // The margin is taken off so that the text, not the image, is centred in the box. Rounding
    // puts the cached image on whole pixels, which keeps the letters sharp.
    const double y = std::round(box.center().y() - block / 2 + offset - e);
    dc.painter.save();
    dc.painter.setOpacity(alpha);
    dc.painter.drawImage(QPointF(x, y), image);
    // The text comes from an image here, so its lines are noted separately, at the same centres
    // they were painted at.
    if (notingLines())
        for (qsizetype i = 0; i < l.lines.size(); ++i)
            noteLine(dc, l.lines[i], f.font, l.fontSize, x + e + inner / 2, y + e + l.lineHeight * (double(i) + 0.5),
                     TextAlign::center, false);
    dc.painter.restore();
}

void drawTitleTag(const LyricsFrame &f, const QRectF &box, const QRectF &safe)
{
    const ChurchGraphics &c = f.c;
    // A verse shows its tag even with titles turned off; a reference never has one.
    if (!(c.lyricsStyle.showTitle || c.lyricsIsVerse) || c.lyricsTitle.isEmpty() || c.lyricsIsReference)
        return;
    DrawContext &dc = f.dc;
    const double k = dc.k;
    // A band spans the whole frame and its left edge is 0, so the tag starts at 8 % of the width
    // instead.
    const double left =
        std::max(c.lyricsStyle.box == LyricsBox::band ? 0.08 * dc.width : box.left() + 18 * k, safe.left());
    const double room = std::min(0.6 * dc.width, safe.right() - left - 34 * k);
    // Cut to what could be shown at the smallest size before it is measured, so a very long title
    // costs little.
    const QString title = shownText(c.lyricsTitle, shownCharacters(smallestTextSize(dc), room));
    const QString text = (c.lyricsIsVerse ? QString() : QStringLiteral("♪  ")) + church::upper(title);
    // Shrunk to stay readable, then cut with "…".
    const FittedLine shown =
        fittedLine(dc.renderer, text, c.theme.boldFont, 20 * k, room, 0.6, smallestTextSize(dc));
    const double tw = textWidth(dc.renderer, shown.text, c.theme.boldFont, shown.size);
    // The tag is 36k high with a gap of 8k: below a card at the top of the frame, above it
    // otherwise. That is the 44k set aside for it in drawLyrics.
    const double top = c.lyricsStyle.position == LyricsPosition::top ? box.bottom() + 8 * k : box.top() - 44 * k;
    const QRectF tag(left, top, tw + 34 * k, 36 * k);
    dc.painter.save();
    dc.painter.setOpacity(0.95 * f.a);
    Renderer::fill(dc.painter, tag, c.theme.accentColor, 18 * k);
    drawText(dc, shown.text, c.theme.boldFont, shown.size, church::tagTextColor(c.theme.accentColor),
             tag.center().x(), tag.center().y(), TextAlign::center);
    dc.painter.restore();
}

void drawBackground(const LyricsFrame &f, const QRectF &box, double boxWidth)
{
    DrawContext &dc = f.dc;
    const ChurchGraphics &c = f.c;
    const double k = dc.k;
    switch (c.lyricsStyle.box) {
    case LyricsBox::glass:
        if (boxWidth > 1 && box.height() > 1)
            dc.renderer.glass(dc.painter, box, 22 * k, c.theme.panelColor, k, f.a, true);
        break;
    case LyricsBox::band: {
        if (!backgroundsDrawn())
            break;
        dc.painter.save();
        dc.painter.setOpacity(f.a);
        Renderer::fill(dc.painter, QRectF(0, box.top(), dc.width, box.height()), c.theme.panelColor);
        RGBA stripe = c.theme.accentColor;
        stripe.a = 0.9;
        // The stripe lies on the edge that faces the middle of the frame.
        const double y = c.lyricsStyle.position == LyricsPosition::top ? box.bottom() - 3 * k : box.top();
        Renderer::fill(dc.painter, QRectF(0, y, dc.width, 3 * k), stripe);
        dc.painter.restore();
        break;
    }
    // Nothing to paint here: drawBlock bakes the shadow into the text image.
    case LyricsBox::shadow: break;
    }
}

} // namespace

void drawLyrics(DrawContext &dc, const GraphicsState &state)
{
    const ChurchGraphics &c = state.part<ChurchGraphics>();
    const double a = c.lyrics.value(dc.time);
    // With no current text nothing is drawn, even if lyricsPrev still holds one.
    if (!(a > Fade::shownThreshold) || c.lyricsText.isEmpty())
        return;
    const LyricsStyle &style = c.lyricsStyle;
    const LyricsFrame f{dc, c, c.lyricsIsReference ? c.theme.boldFont : c.theme.font, a};
    keepOffCrawl(dc, style.box != LyricsBox::band);
    const double k = dc.k;
    const double w = dc.width;
    const double h = dc.height;
    const QRectF safe = safeArea(state, w, h, dc.time);
    // The box is never wider than the safe area.
    const double widest = std::min(w * style.maxWidth, safe.width());
    // Leaves 46k of padding on each side of the text; boxW adds the same 92k back.
    const double maxW = widest - 92 * k;
    const double margin = h * style.margin;
    // The card, its tag included, takes at most 45 % of the safe area's
    // height (eight lines at their smallest at 1080 lines): a longer text
    // keeps the lines that fit, the last cut with "…".
    const double room = std::max(0.45 * safe.height() - 52 * k - 44 * k, 0.0);
    // Only what the box can show is laid out, off the output's thread: lines
    // as narrow as the smallest size the lyrics shrink to.
    const double s0 = k * style.fontSize;
    const double floor = lyricsFloor(s0, k);
    // With a room of 354 and a floor of 36, a line takes 44.64 and 7 fit.
    const int most = std::clamp(int(room / (lineFactor * floor)), 1, 400);
    // Counts one line more than fits, so the cut falls beyond what can be shown. The wider measure
    // is there because lines up to 1.25 times maxW are shrunk rather than wrapped.
    const qsizetype characters = std::max(qsizetype(most + 1) * shownCharacters(floor, 1.25 * maxW),
                                          qsizetype(most + 1) * shownCharacters(floor, maxW));
    Renderer &renderer = dc.renderer;
    // Each text has its own slot, so the current and the previous one do not displace each other.
    // The job copies all it needs except the renderer, because it may run after this call has
    // returned. `most` is missing from the key since it follows from the room, the font size and
    // k.
    auto layoutOf = [&](const QString &whole, const QString &slot) -> std::optional<LyricsLayout> {
        const QString text = shownStart(whole, characters);
        const QString &font = f.font;
        const QString key = "lyrics|" + QString::number(room) + '|' + QString::number(w) + '|' + font + '|' +
                            QString::number(style.fontSize) + '|' + (style.uppercase ? "1|" : "0|") +
                            QString::number(k) + '|' + QString::number(maxW) + '|' + text;
        const auto laid =
            renderer.textLayout<LyricsLayout>(slot, key, [&renderer, text, style, font, k, maxW, w, room, most] {
                return fitFrame(renderer, lyricsLayout(renderer, text, style, font, k, maxW, w, most), font, room,
                                maxW);
            });
        return laid ? std::optional<LyricsLayout>(*laid) : std::nullopt;
    };
    // Until the current text is laid out the whole card stays away, box and tag included.
    const std::optional<LyricsLayout> laid = layoutOf(c.lyricsText, QStringLiteral("lyrics"));
    if (!laid)
        return;
    const LyricsLayout &cur = *laid;
    std::optional<LyricsLayout> prev;
    // If the previous text has no layout yet, the new one is shown without a crossfade.
    if (!c.lyricsPrev.isEmpty())
        prev = layoutOf(c.lyricsPrev, QStringLiteral("lyrics|prev"));

    // Before the change time this stays 0 and only the previous text shows. A change at 10.00
    // gives 0.4 at 10.14, which easeOut turns into 0.784.
    const double q = dc.time > c.lyricsChanged ? church::clamp01((dc.time - c.lyricsChanged) / changeSeconds) : 0;
    const double p = church::easeOut(q);
    double textW = cur.width;
    double textH = blockHeight(cur);
    if (prev) {
        // The box eases along with the crossfade: from 800 to 1200 it is 1113.6 wide at p 0.784,
        // before padding.
        textW = prev->width + (cur.width - prev->width) * p;
        textH = blockHeight(*prev) + (blockHeight(cur) - blockHeight(*prev)) * p;
    }
    const double boxW = textW + 92 * k;
    const double boxH = textH + 52 * k;
    const double drawnW = style.box == LyricsBox::band ? w : boxW;
    const double x = (w - drawnW) / 2;
    // The card slides in as it fades: 24k away at the start, 3k at half the fade, 0 when fully
    // shown. A card at the top comes from above, the others from below.
    const double d = 24 * k * std::pow(1 - a, 3);
    // Inside the safe area, clear of the crawl wherever it runs.
    double y = std::min(h - margin, safe.bottom()) - boxH + d;
    if (style.position == LyricsPosition::center)
        y = (h - boxH) / 2 + d;
    else if (style.position == LyricsPosition::top)
        y = std::max(margin, safe.top()) - d;
    const QRectF box(x, y, drawnW, boxH);

    // While the box eases between the two texts' heights, a text taller
    // than it keeps to the box's edge at the safe area's, so its lines never
    // pass the safe area's edge or the crawl's band.
    const auto edge = [&](const LyricsLayout &l) {
        // Half the difference between box and text. drawBlock centres the text, so shifting it by
        // this much lines it up with one edge: a text 60 high in a room of 150 moves 45. For a
        // taller text the value is negative and the same edge still holds.
        const double spare = (textH - blockHeight(l)) / 2;
        return style.position == LyricsPosition::center ? 0.0
            : style.position == LyricsPosition::top     ? -spare
                                                        : spare;
    };
    // Painted from back to front: background, tag, then the texts.
    drawBackground(f, box, boxW);
    drawTitleTag(f, box, safe);
    // The old text rises by up to 10k as it fades, while the new one comes up from 10k below.
    // Their opacities add up to the card's own.
    if (prev && p < 1)
        drawBlock(f, *prev, box, edge(*prev) - 10 * k * p, a * (1 - p));
    const double fadeIn = prev ? p : 1;
    drawBlock(f, cur, box, edge(cur) + 10 * k * (1 - fadeIn), a * fadeIn);
}

} // namespace tvx
