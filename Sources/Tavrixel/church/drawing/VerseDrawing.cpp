// The verse card: a glass card of centred lines with the reference on a
// slanted accent tag across its top edge.

#include "church/ChurchGraphics.h"
#include "church/drawing/ChurchDrawing.h"
#include "church/drawing/ChurchLayers.h"
#include "church/drawing/TextWrap.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/ElidedText.h"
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

struct VerseLines {
    QStringList lines;
    double size = 0;
};

// Shrinks in steps of 0.92 while the text needs six or more lines.
VerseLines fitVerse(Renderer &renderer, const QString &text, const QString &font, double u, double wrapWidth)
{
    VerseLines v{wrap(renderer, text, font, 40 * u, wrapWidth), 40 * u};
    while (v.lines.size() >= 6 && v.size > 22 * u) {
        v.size *= 0.92;
        v.lines = wrap(renderer, text, font, v.size, wrapWidth);
    }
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

void drawReferenceTag(DrawContext &dc, const ChurchGraphics &c, const QString &ref, double rw, const QRectF &card,
                      double u, double a)
{
    const QRectF tag(card.left() + 28 * u, card.top() - 0.55 * 46 * u, rw + 44 * u, 46 * u);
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
    drawText(dc, ref, c.theme.boldFont, 26 * u, church::tagTextColor(accent), tag.center().x(), tag.center().y(),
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
    Renderer &renderer = dc.renderer;
    const ChurchTheme &theme = c.theme;
    const double u = church::placementUnit(dc.k, c.versePlacement.scale);
    // The card's inner width never passes the safe width; a word or a
    // reference wider than that is cut with "…".
    const double contentRoom = std::max(safeWidth(dc, state) - 80 * u, 1.0);
    const double wrapWidth = std::min(1180 * u, contentRoom);
    VerseLines v = fitVerse(renderer, c.verseText, theme.font, u, wrapWidth);
    const double lh = 1.3 * v.size;
    // A passage too long for the frame keeps the lines that fit around the
    // card's centre, its tag included, inside 3 % of the frame's edges.
    const double cy = dc.height * c.versePlacement.y;
    const double half = std::min(cy - 0.03 * dc.height - 0.55 * 46 * u, 0.97 * dc.height - cy);
    const double room = 2 * half - 60 * u;
    if (lh > 0 && v.lines.size() > std::max(int(room / lh), 1))
        v.lines = church::keepLines(renderer, v.lines, int(room / lh), theme.font, v.size, wrapWidth);
    const qsizetype n = v.lines.size();
    double widest = 0;
    for (QString &line : v.lines) {
        line = elidedText(renderer, line, theme.font, v.size, contentRoom);
        widest = std::max(widest, textWidth(renderer, line, theme.font, v.size));
    }

    const QString ref = elidedText(renderer, church::upper(c.verseReference), theme.boldFont, 26 * u,
                                   std::max(contentRoom - 40 * u, 1.0));
    const double rw = textWidth(renderer, ref, theme.boldFont, 26 * u);
    const double contentW = std::max({widest, rw + 40 * u, std::min(520 * u, contentRoom)});
    const double cardW = contentW + 80 * u;
    const double cardH = 60 * u + double(n) * lh;
    const double dy = 30 * u * std::pow(1 - church::clamp01(a / 0.7), 3);
    const double ta = church::clamp01((a - 0.35) / 0.65);
    // Kept whole inside the safe area, its tag above it included.
    const double tagRise = 0.55 * 46 * u;
    const QRectF card = keptInside(QRectF(dc.width * c.versePlacement.x - cardW / 2,
                                          dc.height * c.versePlacement.y - cardH / 2 - tagRise, cardW, cardH + tagRise),
                                   safeArea(state, dc.width, dc.height, dc.time))
                            .adjusted(0, tagRise, 0, 0)
                            .translated(0, dy);

    if (card.width() > 1 && card.height() > 1)
        renderer.glass(dc.painter, card, 20 * u, theme.panelColor, u, a, true);
    church::lightSweep(dc.painter, card, 20 * u, (a - 0.2) / 0.8, 0.6 * a);
    if (!ref.isEmpty())
        drawReferenceTag(dc, c, ref, rw, card, u, a);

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
