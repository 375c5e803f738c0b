// The countdown: a placed glass bar, or a full frame with a large clock.

#include "church/drawing/CountdownDrawing.h"

#include "church/ChurchGraphics.h"
#include "church/drawing/ChurchDrawing.h"
#include "church/drawing/ChurchLayers.h"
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
#include <cmath>

namespace tvx {

QString countdownString(double seconds)
{
    // Far beyond any service; keeps the integer defined.
    constexpr double longest = 1e12;
    if (!(seconds > 0))
        return QStringLiteral("00:00");
    const qint64 n = qint64(std::ceil(std::min(seconds, longest)));
    const qint64 minutes = (n % 3600) / 60;
    const qint64 secs = n % 60;
    if (n < 3600)
        return QString::asprintf("%02lld:%02lld", minutes, secs);
    return QString::asprintf("%lld:%02lld:%02lld", n / 3600, minutes, secs);
}

namespace {

struct CountdownFrame {
    DrawContext &dc;
    const ChurchGraphics &c;
    double a = 0;
    double remaining = 0;
    QString clock;   // empty at the end
    QString title;
    QString endText;
    QRectF safe;     // every text and the bar stay inside
};

// The width the time takes at unit u, on a fixed template so the bar keeps
// its width while the digits change.
double clockSpace(const CountdownFrame &f, double u)
{
    const bool hours = f.clock.count(u':') > 1;
    return textWidth(f.dc.renderer, hours ? QStringLiteral("0:00:00") : QStringLiteral("00:00"), f.c.theme.boldFont,
                     54 * u);
}

void drawBar(const CountdownFrame &f)
{
    DrawContext &dc = f.dc;
    const ChurchTheme &theme = f.c.theme;
    const Placement &place = f.c.countdownSettings.placement;
    const double room = f.safe.width();
    double u = church::placementUnit(dc.k, place.scale);
    // The bar stays inside the safe width: the time and the margins always
    // fit (at a smaller unit when they must), the end text takes at most
    // half, and the title has what is left; both are cut with "…".
    if (const double fixed = (f.remaining > 0 ? clockSpace(f, u) : 0) + 110 * u; fixed > room && room > 0)
        u *= room / fixed;
    const QString endText =
        f.remaining > 0 ? QString() : elidedText(dc.renderer, f.endText, theme.boldFont, 40 * u, (room - 110 * u) / 2);
    const double clockW =
        f.remaining > 0 ? clockSpace(f, u) : textWidth(dc.renderer, endText, theme.boldFont, 40 * u);
    const double barH = 96 * u;
    const QString title =
        elidedText(dc.renderer, f.title, theme.boldFont, 26 * u, std::max(room - clockW - 110 * u, 0.0));
    const double titleW = textWidth(dc.renderer, title, theme.boldFont, 26 * u);
    const double barW = titleW + clockW + 110 * u;
    const double dy = 26 * u * std::pow(1 - church::clamp01(f.a / 0.8), 3);
    const QRectF bar = keptInside(QRectF(dc.width * place.x - barW / 2, dc.height * place.y - barH / 2, barW, barH),
                                  f.safe)
                           .translated(0, dy);
    if (bar.width() > 1 && bar.height() > 1)
        dc.renderer.glass(dc.painter, bar, 0.32 * barH, theme.panelColor, u, f.a, true);
    church::lightSweep(dc.painter, bar, 0.32 * barH, (f.a - 0.1) / 0.9, 0.5 * f.a);

    QPainter &p = dc.painter;
    p.save();
    p.setOpacity(f.a);
    RGBA divider = theme.accentColor;
    divider.a = 0.7;
    Renderer::fill(p, QRectF(bar.left() + 36 * u + titleW + 18 * u, bar.top() + 22 * u, 2 * u, barH - 44 * u), divider,
                   u);
    drawText(dc, title, theme.boldFont, 26 * u, theme.accentColor, bar.left() + 36 * u, bar.center().y(),
             TextAlign::left, 0, true);
    if (f.remaining > 0)
        drawText(dc, f.clock, theme.boldFont, 54 * u, theme.textColor, bar.right() - 36 * u, bar.center().y(),
                 TextAlign::right);
    else
        drawText(dc, endText, theme.boldFont, 40 * u, theme.textColor, bar.right() - 36 * u, bar.center().y(),
                 TextAlign::right);
    p.restore();
}

void drawFullBackground(const CountdownFrame &f)
{
    DrawContext &dc = f.dc;
    const ChurchTheme &theme = f.c.theme;
    const QImage picture =
        dc.renderer.filledBackground(f.c.countdownSettings.bgImagePath, dc.width, dc.height, 0.35);
    if (!picture.isNull()) {
        dc.painter.drawImage(QPointF(0, 0), picture);
        return;
    }
    const RGBA &panel = theme.panelColor;
    Renderer::fill(dc.painter, QRectF(0, 0, dc.width, dc.height), RGBA{panel.r, panel.g, panel.b, 1});
    // Breathes on the media clock, at a fixed strength whatever the fade.
    const double radius = dc.height * (0.75 + 0.05 * (0.5 + 0.5 * std::sin(0.8 * dc.time)));
    church::accentGlow(dc.painter, QSizeF(dc.width, dc.height), QPointF(dc.width / 2, 0.42 * dc.height), radius,
                       theme.accentColor, 0.28);
}

// A line of the full frame centred across the safe width: shrunk to fit,
// to no less than 60 % of its size, and cut with "…" past that.
void drawCentredLine(const CountdownFrame &f, const QString &text, double size, const RGBA &color, double centerY)
{
    const QString &font = f.c.theme.boldFont;
    const FittedLine line = fittedLine(f.dc.renderer, text, font, size, f.safe.width());
    drawText(f.dc, line.text, font, line.size, color, f.safe.center().x(), centerY, TextAlign::center);
}

void drawFullFrame(const CountdownFrame &f)
{
    DrawContext &dc = f.dc;
    const ChurchTheme &theme = f.c.theme;
    const double k = dc.k;
    const double w = dc.width;
    const double h = dc.height;
    QPainter &p = dc.painter;
    p.save();
    p.setOpacity(f.a);
    if (backgroundsDrawn())
        drawFullBackground(f);
    drawCentredLine(f, f.title, 46 * k, theme.accentColor, 0.34 * h);
    if (f.remaining > 0) {
        drawText(dc, f.clock, theme.boldFont, 240 * k, theme.textColor, f.safe.center().x(), 0.53 * h,
                 TextAlign::center, f.safe.width());
        if (f.remaining < 60) {
            const QRectF track((w - 0.36 * w) / 2, 0.7 * h, 0.36 * w, 6 * k);
            Renderer::fill(p, track, RGBA{1, 1, 1, 0.18}, 3 * k);
            Renderer::fill(p, QRectF(track.left(), track.top(), track.width() * f.remaining / 60, track.height()),
                           theme.accentColor, 3 * k);
        }
    } else {
        drawCentredLine(f, f.endText, 130 * k, theme.textColor, 0.52 * h);
    }
    p.restore();
}

} // namespace

void drawCountdown(DrawContext &dc, const GraphicsState &state)
{
    const ChurchGraphics &c = state.part<ChurchGraphics>();
    const double a = c.countdown.value(dc.time);
    if (!(a > Fade::shownThreshold))
        return;
    keepOffCrawl(dc, !c.countdownSettings.fullscreen);
    const double wallNow = double(dc.wallTime.toMSecsSinceEpoch()) / 1000.0;
    const double remaining = c.countdownEnd - wallNow;
    const CountdownFrame f{dc,
                           c,
                           a,
                           remaining,
                           remaining > 0 ? countdownString(remaining) : QString(),
                           church::upper(shownLine(c.countdownSettings.title)),
                           church::upper(shownLine(c.countdownSettings.endText)),
                           safeArea(state, dc.width, dc.height, dc.time)};
    if (c.countdownSettings.fullscreen)
        drawFullFrame(f);
    else
        drawBar(f);
}

} // namespace tvx
