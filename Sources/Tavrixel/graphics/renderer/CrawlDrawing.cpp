#include "graphics/renderer/CrawlDrawing.h"

#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/SafeArea.h"
#include "graphics/renderer/TextBoxes.h"
#include "graphics/renderer/TextLines.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tvx {

namespace {

// The crawl runs at most so many characters, about three quarters of an
// hour at its usual speed; a longer text ends in "…".
constexpr qsizetype crawlCharacters = 20000;
// A piece of the copy ends after a blank within this many characters, or
// here when it has none.
constexpr qsizetype pieceCharacters = 160;

// The copy in pieces, each typeset on its own, and where each starts: a
// frame draws only the pieces on screen.
struct CrawlPieces {
    QStringList pieces;
    std::vector<double> starts;
    double width = 0;
};

CrawlPieces crawlPieces(Renderer &renderer, const QString &copy, const QString &font, double size)
{
    CrawlPieces c;
    for (qsizetype at = 0; at < copy.size();) {
        qsizetype end = std::min(at + pieceCharacters, copy.size());
        if (end < copy.size()) {
            const qsizetype blank = copy.lastIndexOf(u' ', end - 1);
            if (blank >= at)
                end = blank + 1;
            else if (copy.at(end).isLowSurrogate())
                --end;
        }
        c.pieces << copy.mid(at, end - at);
        c.starts.push_back(c.width);
        c.width += textWidth(renderer, c.pieces.back(), font, size);
        at = end;
    }
    return c;
}

} // namespace

QString crawlCopy(const QString &text)
{
    static const QString &separator = *new QString(QStringLiteral("      \u2022      "));
    return QString(text).append(separator);
}

double crawlTextX(double width, double k, double speed, double start, double time, double labelWidth,
                  double copyWidth)
{
    double x = width - k * speed * std::max(time - start, 0.0);
    if (x < labelWidth && copyWidth > 0)
        x = labelWidth + std::fmod(x - labelWidth, copyWidth);
    return x;
}

void drawCrawl(DrawContext &dc, const GraphicsState &state)
{
    // Its band is the one every other layer keeps out of.
    const QRectF band = crawlBand(state, dc.width, dc.height, dc.time);
    if (band.isEmpty())
        return;
    const GlobalStyle &g = state.global;
    Renderer &r = dc.renderer;
    const double f = band.height() / 1.7;
    const double barH = band.height();
    const double top = band.top();
    const double centerY = band.center().y();

    QPainter &p = dc.painter;
    p.save();
    // Marks stacked over a letter of the label or the copy rise past any
    // line's height: they are cut at the bar's pixels, which are the crawl's all.
    p.setClipRect(band.toAlignedRect(), Qt::IntersectClip);
    p.setOpacity(p.opacity() * state.crawl.value(dc.time));
    Renderer::fill(p, band, g.crawlBarColor, 0);

    double labelW = 0;
    // The label takes at most 40 % of the width; a longer one is cut with "…".
    const QString labelText = elidedText(r, g.crawlLabel, g.crawlLabelFont, f, 0.4 * dc.width);
    if (!labelText.isEmpty()) {
        const auto label = r.line(labelText, r.font(g.crawlLabelFont, f), g.crawlTextColor);
        labelW = 0.05 * dc.width + label->width + 48 * dc.k;
        Renderer::fill(p, QRectF(0, top, labelW, barH), g.crawlLabelColor, 0);
        label->drawCentered(p, 0.05 * dc.width + 24 * dc.k, centerY);
        noteLine(dc, labelText, g.crawlLabelFont, f, 0.05 * dc.width + 24 * dc.k, centerY, TextAlign::left, false);
    }

    const QString font = g.crawlFont;
    const QString copy = crawlCopy(shownText(state.crawlText, crawlCharacters));
    const auto pieces = r.textLayout<CrawlPieces>(QStringLiteral("crawl"),
                                                  "crawl|" + font + '|' + QString::number(f) + '|' + copy,
                                                  [&r, copy, font, f] { return crawlPieces(r, copy, font, f); });
    const double copyW = pieces ? pieces->width : 0;
    if (copyW > 1) {
        // The text passes behind the label box.
        const QRectF running(labelW, top, dc.width - labelW, barH);
        p.setClipRect(running, Qt::IntersectClip);
        if (notingLines() && running.width() > 0)
            noteBox({QStringLiteral("letreiro"), running, running, false, f});
        double x = crawlTextX(dc.width, dc.k, state.crawlSpeed, state.crawlStart, dc.time, labelW, copyW);
        const QFont shown = r.font(font, f);
        for (; x < dc.width; x += copyW) {
            // Only the pieces on screen are typeset and drawn.
            const auto &starts = pieces->starts;
            size_t i = size_t(std::upper_bound(starts.begin(), starts.end(), labelW - x) - starts.begin());
            for (i = i > 0 ? i - 1 : 0; i < starts.size() && x + starts[i] < dc.width; ++i)
                r.line(pieces->pieces[qsizetype(i)], shown, g.crawlTextColor)->drawCentered(p, x + starts[i], centerY);
        }
    }
    p.restore();
}

} // namespace tvx
