/*
 * Draws the wall clock: formats the moment as text, sizes a corner box for it, moves that box
 * inside the safe area and draws bar and text at the clock's fade. The box is measured from both
 * the real text and a template of zeros, so it normally keeps its width as the digits change. Box
 * and text must use the same size and the same seconds and date settings, or the text would no
 * longer fit its bar.
 */
#include "graphics/renderer/ClockDrawing.h"

#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/FittedLine.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/LogoDrawing.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/SafeArea.h"
#include "graphics/renderer/TextBoxes.h"

#include <QPainter>

#include <algorithm>

namespace tvx {

namespace {

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

} // namespace

QString clockText(const QDateTime &moment, bool seconds, bool showDate)
{
    // An invalid time reads as 00:00 and an invalid date as 01/01, so the text keeps its usual
    // shape.
    const QTime time = moment.time();
    const QDate date = moment.date();
    const int hour = time.isValid() ? time.hour() : 0;
    const int minute = time.isValid() ? time.minute() : 0;
    const int second = time.isValid() ? time.second() : 0;
    QString text = twoDigits(hour) + ':' + twoDigits(minute);
    if (seconds)
        text += ':' + twoDigits(second);
    if (showDate) {
        const int day = date.isValid() ? date.day() : 1;
        const int month = date.isValid() ? date.month() : 1;
        text = twoDigits(day) + '/' + twoDigits(month) + QStringLiteral("  ") + text;
    }
    return text;
}

QString clockTemplate(bool seconds, bool showDate)
{
    const QString time = seconds ? QStringLiteral("00:00:00") : QStringLiteral("00:00");
    return showDate ? QStringLiteral("00/00  ") + time : time;
}

namespace {

// The clock's size in output pixels, never below the smallest on air.
double clockSize(const GlobalStyle &style, double height)
{
    // A style size of 40 gives 80 on a 2160-line output, unless the smallest size allowed there is
    // larger.
    return std::max(height / 1080.0 * style.clockSize, smallestTextSize(height));
}

} // namespace

QRectF clockBox(Renderer &renderer, const GlobalStyle &style, const QString &text, bool seconds, double width,
                double height)
{
    const double k = height / 1080.0;
    const QFont font = renderer.font(style.clockFont, clockSize(style, height));
    const double textW = renderer.line(text, font, style.clockTextColor)->width;
    const double templateW = renderer.line(clockTemplate(seconds, style.clockShowDate), font, style.clockTextColor)->width;
    // The wider of the two texts wins, since a font may have digits wider than its zero. Padding
    // is 22 design pixels a side: at height 2160 `k` is 2, which adds 88 in all.
    const double boxW = std::max(templateW, textW) + 2 * 22 * k;
    const double boxH = 1.6 * clockSize(style, height);
    return cornerBox(style.clockCorner, width, height, style.margin, boxW, boxH);
}

void drawClock(DrawContext &dc, const GraphicsState &state)
{
    const double a = state.clock.value(dc.time);
    if (!(a > Fade::shownThreshold))
        return;
    const GlobalStyle &g = state.global;
    // The frame's own wall time comes first; the system time stands in only when the context
    // carries none.
    const QDateTime now = dc.wallTime.isValid() ? dc.wallTime : QDateTime::currentDateTime();
    const QString text = clockText(now, state.clockSeconds, g.clockShowDate);
    // A top corner moves below a crawl at the top.
    const QRectF box = keptInside(clockBox(dc.renderer, g, text, state.clockSeconds, dc.width, dc.height),
                                  safeArea(state, dc.width, dc.height, dc.time));
    const double size = clockSize(g, dc.height);
    const auto line = dc.renderer.line(text, dc.renderer.font(g.clockFont, size), g.clockTextColor);

    QPainter &p = dc.painter;
    p.save();
    // Multiplying keeps an opacity already set on the painter; `restore` below puts it back.
    p.setOpacity(p.opacity() * a);
    Renderer::fill(p, box, g.clockBarColor, dc.k * g.clockRadius);
    // Centred by the line's real width, not the template's, so the margins stay equal whatever the
    // digits.
    line->drawCentered(p, box.center().x() - line->width / 2, box.center().y());
    noteLine(dc, text, g.clockFont, size, box.center().x(), box.center().y(), TextAlign::center, false);
    p.restore();
}

} // namespace tvx
