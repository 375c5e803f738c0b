#include "graphics/renderer/CrawlDrawing.h"

#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/TextBoxes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tvx {

QString crawlCopy(const QString &text)
{
    static const QString separator = QString(6, QLatin1Char(' ')) + QChar(0x2022) + QString(6, QLatin1Char(' '));
    return text + separator;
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
    const double q = state.crawl.value(dc.time);
    if (!(q > Fade::shownThreshold) || state.crawlText.isEmpty())
        return;
    const GlobalStyle &g = state.global;
    Renderer &r = dc.renderer;
    const double f = dc.k * g.crawlSize;
    const double barH = 1.7 * f;
    const double top = g.crawlAtTop ? 0.045 * dc.height : 0.955 * dc.height - barH;
    const double centerY = top + barH / 2;

    QPainter &p = dc.painter;
    p.save();
    p.setOpacity(p.opacity() * q);
    // Slides in from the nearer edge of the frame.
    p.translate(0, (g.crawlAtTop ? -1 : 1) * (1 - q) * barH);
    Renderer::fill(p, QRectF(0, top, dc.width, barH), g.crawlBarColor, 0);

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

    const auto copy = r.line(crawlCopy(state.crawlText), r.font(g.crawlFont, f), g.crawlTextColor);
    const double copyW = copy->width;
    if (copyW > 1) {
        // The text passes behind the label box.
        p.setClipRect(QRectF(labelW, top, dc.width - labelW, barH), Qt::IntersectClip);
        double x = crawlTextX(dc.width, dc.k, state.crawlSpeed, state.crawlStart, dc.time, labelW, copyW);
        for (; x < dc.width; x += copyW)
            copy->drawCentered(p, x, centerY);
    }
    p.restore();
}

} // namespace tvx
