/*
 * Draws a glass bar at the foot of the safe area, with a slanted label at its left and text runs
 * scrolling leftwards through the space beside it. drawSportsTicker works out the fade and the
 * geometry, then hands the space right of the label to drawRuns, which measures the runs into one
 * cycle and repeats that cycle until the space is full. The scroll position is worked out afresh
 * in each frame from dc.time and the ticker's start time, so no position is kept between frames.
 * Measuring and drawing both take their text from shownRun, which keeps the widths true to what is
 * drawn.
 */
#include "football/drawing/LineupTicker.h"

#include "football/SportsState.h"
#include "football/drawing/Easing.h"
#include "football/drawing/FootballPaint.h"
#include "football/drawing/SportsLayers.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/SafeArea.h"
#include "graphics/renderer/TextBoxes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

// The frosted bar at the foot of the picture with the line-ups scrolling.
namespace tvx {

double tickerCycleStart(double areaLeft, double areaRight, double cycle, double offset)
{
    const double start = areaRight - offset;
    // A cycle that is zero, negative or NaN is turned away here, before it can reach the modulo.
    if (!(cycle > 0) || start + cycle >= areaLeft)
        return start;
    const double base = areaLeft - cycle;
    // For an area from 100 to 1000, a cycle of 300 and an offset of 2000, start is -1000 and base
    // is -200. The modulo of -800 gives -200, which becomes 100 below, so the result is -100:
    // three whole cycles to the right of start, with the cycle ending at 200, inside the area.
    double phase = std::fmod(start - base, cycle);
    // fmod keeps the sign of its first argument, and start lies left of base here, so the phase
    // comes out negative or zero.
    if (phase < 0)
        phase += cycle;
    return base + phase;
}

namespace {

// Allocated once and never deleted, so no destructor runs for it at exit.
const QString &tickerLabel = *new QString(QStringLiteral("ESCALAÇÃO"));

// A run as far as the picture's width shows it; a longer one ends in "…".
QString shownRun(const DrawContext &dc, const TickerSegment &segment)
{
    return shownText(segment.text, shownCharacters((segment.tag ? 22 : 28) * dc.k, dc.width));
}

double segmentWidth(DrawContext &dc, const TickerSegment &segment, const SportsTheme &theme)
{
    // The extra 28 units are the pill's padding, 14 on each side, since drawSegment centres the
    // text in this width.
    if (segment.tag)
        return textWidth(dc.renderer, shownRun(dc, segment), theme.boldFont, 22 * dc.k) + 28 * dc.k;
    return textWidth(dc.renderer, shownRun(dc, segment), theme.regularFont, 28 * dc.k);
}

void drawSegment(DrawContext &dc, const TickerSegment &segment, const SportsTheme &theme, double x, double width,
                 double middle)
{
    const double k = dc.k;
    const QString text = shownRun(dc, segment);
    if (!segment.tag) {
        drawText(dc, text, theme.regularFont, 28 * k, theme.textColor, x, middle);
        return;
    }
    const QRectF pill(x, middle - 19 * k, width, 38 * k);
    Renderer::fill(dc.painter, pill, *segment.tag, 8 * k);
    drawText(dc, text, theme.boldFont, 22 * k, textColorOn(*segment.tag), pill.center().x(), middle,
             TextAlign::center);
}

void drawRuns(DrawContext &dc, const SportsState &sports, const QRectF &area, double v)
{
    const Match &match = *sports.match;
    const SportsTheme &theme = match.theme;
    const double k = dc.k;
    std::vector<double> widths;
    widths.reserve(sports.tickerSegments.size());
    // The 160 units are extra space between the last run and the first one's return. They also
    // keep the cycle above zero, which the drawing loop needs in order to end.
    double cycle = 160 * k;
    for (const TickerSegment &segment : sports.tickerSegments) {
        widths.push_back(segmentWidth(dc, segment, theme));
        cycle += widths.back() + 26 * k;
    }

    // The speed is in design units per second, and its floor of 20 keeps the text moving whatever
    // the match asks for.
    const double speed = std::max(match.tickerSpeed, 20.0);
    // Until the delay has passed, elapsed stays at 0 and start equals the area's right edge, so
    // the loop below draws nothing while the bar comes in.
    const double delay = std::max(0.6 * theme.animSeconds, 0.35);
    const double elapsed = std::max(dc.time - sports.tickerStart - delay, 0.0);
    double start = tickerCycleStart(area.left(), area.right(), cycle, speed * k * elapsed);

    QPainter &p = dc.painter;
    p.save();
    p.setClipRect(area, Qt::IntersectClip);
    p.setOpacity(p.opacity() * v);
    // The runs pass the frame's edges and behind the tag by design: the
    // ground they scroll on is noted, not each run.
    noteBand(dc, sports.tickerSegments.front().text, area);
    const UnnotedLines scrolling;
    const double middle = area.center().y();
    for (; start < area.right(); start += cycle) {
        double x = start;
        for (size_t i = 0; i < widths.size(); ++i) {
            const double w = widths[i];
            // Runs wholly outside the area are skipped, but x still moves past them so the later
            // ones keep their places.
            if (x + w >= area.left() && x <= area.right())
                drawSegment(dc, sports.tickerSegments[i], theme, x, w, middle);
            x += w + 26 * k;
        }
    }
    p.restore();
}

} // namespace

void drawSportsTicker(DrawContext &dc, const GraphicsState &state)
{
    const SportsState &sports = state.part<SportsState>();
    const double v = sports.ticker.value(dc.time);
    // The empty check must come before drawRuns, which reads the first segment without looking.
    if (!(v > Fade::shownThreshold) || sports.tickerSegments.empty())
        return;
    const SportsTheme &theme = sports.match->theme;
    const double k = dc.k;
    // At the foot of the safe area: above a crawl at the bottom.
    const QRectF safe = safeArea(state, dc.width, dc.height, dc.time);
    const double barH = 62 * k;
    // The bar begins 30 units below its resting place and rises to it as v nears 1.
    const QRectF bar(safe.left(), safe.bottom() - barH + 30 * k * (1 - easing::outCubic(v)), safe.width(), barH);
    QPainter &p = dc.painter;
    p.save();
    keepOffCrawl(dc, true);
    dc.renderer.glass(p, bar, 14 * k, theme.panelColor, k, v, true);

    const double labelW = textWidth(dc.renderer, tickerLabel, theme.boldFont, 26 * k) + 46 * k;
    const QRectF tag(bar.left() + 8 * k, bar.top() + 8 * k, labelW, 46 * k);
    p.save();
    p.setOpacity(p.opacity() * v);
    drawSlantedTag(dc, tag, 12 * k, theme.accentColor, tickerLabel, theme.boldFont, 26 * k, 0);
    p.restore();

    const QRectF area(QPointF(tag.right() + 14 * k, bar.top()), QPointF(bar.right() - 12 * k, bar.bottom()));
    // On a narrow bar the label can use up nearly all the width, and then no runs are drawn.
    if (area.width() > 10)
        drawRuns(dc, sports, area, v);
    p.restore();
}

} // namespace tvx
