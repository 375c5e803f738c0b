// The verse card: a glass card of centred lines with the reference on a
// slanted accent tag across its top edge.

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
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tvx {

namespace {

// The card's texts as laid out: the verse's lines at their size, each cut
// with "…" to the card's room, the widest of them, and the reference.
struct VerseText {
    QStringList lines;
    double size = 0;
    double widest = 0;
    QString ref = {};
    double rw = 0;
    double refSize = 0;
};

// Shrinks in steps of 0.92 while the text needs six or more lines (eight
// steps at most), then keeps the lines that fit `room`.
VerseText layOutVerse(Renderer &renderer, const QString &text, const QString &reference, const ChurchTheme &theme,
                      double u, double wrapWidth, double contentRoom, double room, double least)
{
    const double start = std::max(40 * u, least);
    VerseText v{wrap(renderer, text, theme.font, start, wrapWidth, 5), start};
    while (v.lines.size() >= 6 && v.size > std::max(22 * u, least) && v.size * 0.92 >= least) {
        v.size *= 0.92;
        v.lines = wrap(renderer, text, theme.font, v.size, wrapWidth, 5);
    }
    // A passage too long for the frame keeps the lines that fit.
    const double lh = 1.3 * v.size;
    const int fits = lh > 0 ? std::max(int(room / lh), 1) : 1;
    v.lines = church::keepLines(renderer, wrap(renderer, text, theme.font, v.size, wrapWidth, fits), fits, theme.font,
                                v.size, wrapWidth);
    for (QString &line : v.lines) {
        line = elidedText(renderer, line, theme.font, v.size, contentRoom);
        v.widest = std::max(v.widest, textWidth(renderer, line, theme.font, v.size));
    }
    v.refSize = std::max(26 * u, least);
    v.ref = elidedText(renderer, church::upper(reference), theme.boldFont, v.refSize,
                       std::max(contentRoom - 40 * u, 1.0));
    v.rw = textWidth(renderer, v.ref, theme.boldFont, v.refSize);
    return v;
}

// Line i's entrance progress. The stagger is spread over the real line
// count so the last line arrives when the text does, however many there are.
// The width of the picture inside its safe-area margin on both sides: no
// card is wider.
double safeWidth(const DrawContext &dc, const GraphicsState &state)
{
    return safeArea(state, dc.width, dc.height, dc.time).width();
}

double lineProgress(double textProgress, qsizetype index, qsizetype count)
{
    const double step = count > 1 ? std::min(0.12, 0.4 / double(count - 1)) : 0.12;
    return church::easeOut((textProgress - step * double(index)) / 0.6);
}

void drawReferenceTag(DrawContext &dc, const ChurchGraphics &c, const QString &ref, double rw, double size,
                      const QRectF &card, double u, double a)
{
    const double tall = std::max(46 * u, 1.6 * size);
    const QRectF tag(card.left() + 28 * u, card.top() - 0.55 * tall, rw + 44 * u, tall);
    const double pad = std::ceil(4 * u + 21 * u) + 2;
    const RGBA &accent = c.theme.accentColor;
    const QString key = "vtag|" + QString::number(qRound64(tag.width())) + '|' +
                        QString::number(qRound64(tag.height())) + '|' + QString::number(qint64(u * 1000)) + '|' +
                        QString::number(accent.r) + ',' + QString::number(accent.g) + ',' +
                        QString::number(accent.b) + ',' + QString::number(accent.a);
    const double tw = std::round(tag.width());
    const double th = std::round(tag.height());
    const QImage image = dc.renderer.layerImage(key, QSizeF(tw + 2 * pad, th + 2 * pad), [&](QPainter &p) {
        church::paintWithShadow(p, 4 * u, 14 * u, 0.4, [&](QPainter &q) {
            QPainterPath shape;
            shape.moveTo(pad + 10 * u, pad);
            shape.lineTo(pad + tw, pad);
            shape.lineTo(pad + tw - 10 * u, pad + th);
            shape.lineTo(pad, pad + th);
            shape.closeSubpath();
            q.fillPath(shape, Renderer::color(accent));
        });
    });
    QPainter &p = dc.painter;
    p.save();
    p.setOpacity(a);
    if (!image.isNull())
        p.drawImage(QPointF(std::round(tag.left() - pad), std::round(tag.top() - pad)), image);
    drawText(dc, ref, c.theme.boldFont, size, church::tagTextColor(accent), tag.center().x(), tag.center().y(),
             TextAlign::center, 0, true);
    p.restore();
}

} // namespace

void drawVerse(DrawContext &dc, const GraphicsState &state)
{
    const ChurchGraphics &c = state.part<ChurchGraphics>();
    const double a = c.verse.value(dc.time);
    if (!(a > Fade::shownThreshold) || (c.verseText.isEmpty() && c.verseReference.isEmpty()))
        return;
    keepOffCrawl(dc, true);
    Renderer &renderer = dc.renderer;
    const ChurchTheme &theme = c.theme;
    const double u = church::placementUnit(dc.k, c.versePlacement.scale);
    // The card's inner width never passes the safe width; a word or a
    // reference wider than that is cut with "…".
    const double contentRoom = std::max(safeWidth(dc, state) - 80 * u, 1.0);
    const double wrapWidth = std::min(1180 * u, contentRoom);
    // A passage too long for the safe area keeps the lines that fit, the
    // card and its tag inside it (clear of the crawl).
    const double least = smallestTextSize(dc);
    const double tagRise = 0.55 * std::max(46 * u, 1.6 * std::max(26 * u, least));
    const double room = safeArea(state, dc.width, dc.height, dc.time).height() - tagRise - 60 * u;
    // Only what the card can show is laid out, off the output's thread.
    const double smallest = std::max(40 * std::pow(0.92, 8) * u, least);
    const int most = std::clamp(int(room / (1.3 * smallest)), 6, 200);
    const QString text = wrapShown(c.verseText, most, smallest, wrapWidth);
    const QString reference = shownText(c.verseReference, shownCharacters(std::max(26 * u, least), contentRoom));
    const QString key = "verse|" + theme.font + '|' + theme.boldFont + '|' + QString::number(qint64(u * 1000)) + '|' +
                        QString::number(qint64(wrapWidth)) + '|' + QString::number(qint64(contentRoom)) + '|' +
                        QString::number(qint64(room)) + '|' + QString::number(qint64(least * 100)) + '|' +
                        QString::number(reference.size()) + '|' + reference +
                        text;
    const auto laid = renderer.textLayout<VerseText>(
        QStringLiteral("verse"), key, [&renderer, text, reference, theme, u, wrapWidth, contentRoom, room, least] {
            return layOutVerse(renderer, text, reference, theme, u, wrapWidth, contentRoom, room, least);
        });
    if (!laid)
        return;
    const VerseText &v = *laid;
    const double lh = 1.3 * v.size;
    const qsizetype n = v.lines.size();
    const double widest = v.widest;
    const QString &ref = v.ref;
    const double rw = v.rw;
    const double contentW = std::max({widest, rw + 40 * u, std::min(520 * u, contentRoom)});
    const double cardW = contentW + 80 * u;
    const double cardH = 60 * u + double(n) * lh;
    const double dy = 30 * u * std::pow(1 - church::clamp01(a / 0.7), 3);
    const double ta = church::clamp01((a - 0.35) / 0.65);
    // Kept whole inside the safe area, its tag above it included.
    const QRectF card = keptInside(QRectF(dc.width * c.versePlacement.x - cardW / 2,
                                          dc.height * c.versePlacement.y - cardH / 2 - tagRise, cardW, cardH + tagRise),
                                   safeArea(state, dc.width, dc.height, dc.time))
                            .adjusted(0, tagRise, 0, 0)
                            .translated(0, dy);

    if (card.width() > 1 && card.height() > 1)
        renderer.glass(dc.painter, card, 20 * u, theme.panelColor, u, a, true);
    church::lightSweep(dc.painter, card, 20 * u, (a - 0.2) / 0.8, 0.6 * a);
    if (!ref.isEmpty())
        drawReferenceTag(dc, c, ref, rw, v.refSize, card, u, a);

    QPainter &p = dc.painter;
    for (qsizetype i = 0; i < n; ++i) {
        const double e = lineProgress(ta, i, n);
        if (v.lines[i].isEmpty() || !(a * e > 0))
            continue;
        p.save();
        p.setOpacity(a * e);
        drawText(dc, v.lines[i], theme.font, v.size, theme.textColor, card.center().x(),
                 card.top() + 30 * u + lh * (double(i) + 0.5) + 12 * u * (1 - e), TextAlign::center);
        p.restore();
    }
}

} // namespace tvx
