// The announcement cards: one card at a time on its period, a progress bar,
// and a sliding cross-fade to the next.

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

struct AnnounceFrame {
    DrawContext &dc;
    const ChurchTheme &theme;
    QRectF card;
    double K = 1;
    double a = 0;
    bool hasImages = false;
};

void drawPicture(const AnnounceFrame &f, const Announcement &item, const QRectF &column)
{
    QPainter &p = f.dc.painter;
    const QImage picture = f.dc.renderer.image(item.imagePath);
    if (picture.isNull()) {
        RGBA placeholder = f.theme.accentColor;
        placeholder.a = 0.18;
        Renderer::fill(p, column, placeholder, 12 * f.K);
        return;
    }
    // Fills the column, cropped, keeping its proportions.
    const double r = double(picture.width()) / std::max(picture.height(), 1);
    QSizeF size(column.width(), column.width() / r);
    if (size.height() < column.height())
        size = QSizeF(column.height() * r, column.height());
    const QRectF drawn(column.center().x() - size.width() / 2, column.center().y() - size.height() / 2,
                       size.width(), size.height());
    QPainterPath outline;
    const double radius = std::min({12 * f.K, column.width() / 2, column.height() / 2});
    outline.addRoundedRect(column, radius, radius);
    p.save();
    p.setClipPath(outline, Qt::IntersectClip);
    Renderer::drawImage(p, picture, drawn);
    p.restore();
}

// One card's texts as laid out for a text width: the title in capitals at
// its size, cut with "…" when even the smallest does not hold it, and at
// most three lines of the body, the last cut with "…" when more follows.
struct AnnounceText {
    QString title;
    double titleSize = 0;
    QStringList lines;
    double bodySize = 0;
};

constexpr double titleFloor = 0.6;
// The body shrinks in steps of 0.92 while it needs more than three lines
// and is above 20 K: five steps at most.
constexpr double smallestBody = 30 * 0.92 * 0.92 * 0.92 * 0.92 * 0.92;

AnnounceText layOut(Renderer &renderer, const QString &title, const QString &body, const QString &titleFont,
                    const QString &font, double K, double tw, double least)
{
    AnnounceText t;
    // Shrunk to fit, but never below a size that reads; then cut.
    const FittedLine fitted = fittedLine(renderer, church::upper(title), titleFont, 40 * K, tw, titleFloor, least);
    t.title = fitted.text;
    t.titleSize = fitted.size;
    double s = std::max(30 * K, least);
    QStringList lines = wrap(renderer, body, font, s, tw, 3);
    while (lines.size() > 3 && s * 0.92 >= std::max(smallestBody * K, least)) {
        s *= 0.92;
        lines = wrap(renderer, body, font, s, tw, 3);
    }
    // What does not fit three lines ends in an ellipsis instead of vanishing;
    // a word longer than its line is cut, never shrunk.
    t.lines = church::keepLines(renderer, lines, 3, font, s, tw);
    for (QString &line : t.lines)
        line = elidedText(renderer, line, font, s, tw);
    if (lines.size() > 3 && !t.lines.back().endsWith(u'…'))
        t.lines.back() += u'…';
    t.bodySize = s;
    return t;
}

void drawItem(const AnnounceFrame &f, qsizetype index, const Announcement &item, double alpha, double dx)
{
    if (!(alpha > Fade::shownThreshold))
        return;
    DrawContext &dc = f.dc;
    const double K = f.K;
    const QRectF &card = f.card;
    QPainter &p = dc.painter;
    p.save();
    p.setOpacity(alpha * f.a);
    double x0 = card.left() + 30 * K + dx;
    if (f.hasImages) {
        const QRectF column(x0, card.top() + 22 * K, 276 * K, card.height() - 50 * K);
        drawPicture(f, item, column);
        x0 = column.right() + 30 * K;
    }
    const double tw = card.right() - 30 * K - x0;
    // Only what the card can show is laid out, off the output's thread.
    const double least = smallestTextSize(dc);
    const QString title = shownText(item.title, shownCharacters(std::max(titleFloor * 40 * K, least), tw));
    const QString body = wrapShown(item.body, 3, std::max(smallestBody * K, least), tw);
    const QString &titleFont = f.theme.boldFont;
    const QString &font = f.theme.font;
    const QString key = "ann|" + titleFont + '|' + font + '|' + QString::number(qint64(K * 1000)) + '|' +
                        QString::number(qint64(tw)) + '|' + QString::number(qint64(least * 100)) + '|' +
                        QString::number(title.size()) + '|' + title + body;
    Renderer &renderer = dc.renderer;
    const auto text = renderer.textLayout<AnnounceText>(
        "ann|" + QString::number(index), key, [&renderer, title, body, titleFont, font, K, tw, least] {
            return layOut(renderer, title, body, titleFont, font, K, tw, least);
        });
    if (text) {
        drawText(dc, text->title, titleFont, text->titleSize, f.theme.accentColor, x0, card.top() + 52 * K,
                 TextAlign::left, tw, true);
        const double s = text->bodySize;
        for (qsizetype n = 0; n < text->lines.size(); ++n)
            drawText(dc, text->lines[n], font, s, f.theme.textColor, x0, card.top() + 100 * K + 1.28 * s * double(n),
                     TextAlign::left, tw);
    }
    p.restore();
}

} // namespace

void drawAnnouncements(DrawContext &dc, const GraphicsState &state)
{
    const ChurchGraphics &c = state.part<ChurchGraphics>();
    const double a = c.announce.value(dc.time);
    const auto &items = c.announcements;
    if (!(a > Fade::shownThreshold) || items.empty())
        return;
    keepOffCrawl(dc, true);
    const QRectF safe = safeArea(state, dc.width, dc.height, dc.time);
    // No larger than the safe area (a 9:16 picture is narrower than the card):
    // at a smaller unit when it must.
    double K = church::placementUnit(dc.k, c.announcePlacement.scale);
    if (!safe.isEmpty())
        K = std::min({K, safe.width() / 1120, safe.height() / 200});
    const double period = std::max(c.announceSeconds, 2.0);
    const double t = std::max(dc.time - c.announceStart, 0.0);
    const double cycles = std::floor(t / period);
    const qsizetype count = qsizetype(items.size());
    const qsizetype index = qsizetype(std::fmod(cycles, double(count)));
    const double phase = t - period * cycles;
    const double crossFade = std::min(period * 0.25, 0.6);
    const bool hasImages =
        std::any_of(items.begin(), items.end(), [](const Announcement &i) { return i.imagePath.has_value(); });

    const double dy = 30 * K * std::pow(1 - church::clamp01(a / 0.8), 3);
    const QRectF card = keptInside(QRectF(dc.width * c.announcePlacement.x - 560 * K,
                                          dc.height * c.announcePlacement.y - 100 * K, 1120 * K, 200 * K),
                                   safe)
                            .translated(0, dy);
    QPainter &p = dc.painter;
    if (card.width() > 1 && card.height() > 1)
        dc.renderer.glass(p, card, 22 * K, c.theme.panelColor, K, a, true);
    if (count >= 2) {
        p.save();
        p.setOpacity(a);
        const QRectF track(card.left() + 22 * K, card.bottom() - 12 * K, card.width() - 44 * K, 3 * K);
        Renderer::fill(p, track, RGBA{1, 1, 1, 0.15}, 1.5 * K);
        Renderer::fill(p, QRectF(track.left(), track.top(), track.width() * phase / period, track.height()),
                       c.theme.accentColor, 1.5 * K);
        p.restore();
    }

    p.save();
    QPainterPath outline;
    const double radius = std::min({22 * K, card.width() / 2, card.height() / 2});
    outline.addRoundedRect(card, radius, radius);
    p.setClipPath(outline, Qt::IntersectClip);
    const AnnounceFrame f{dc, c.theme, card, K, a, hasImages};
    if (count == 1 || phase <= period - crossFade) {
        drawItem(f, index, items[size_t(index)], 1, 0);
    } else {
        const double e = church::easeOut((phase - (period - crossFade)) / crossFade);
        const qsizetype next = (index + 1) % count;
        drawItem(f, index, items[size_t(index)], 1 - e, -40 * K * e);
        drawItem(f, next, items[size_t(next)], e, 40 * K * (1 - e));
    }
    p.restore();
}

} // namespace tvx
