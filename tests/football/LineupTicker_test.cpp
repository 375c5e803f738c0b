/*
 * Renders single frames of the lineup ticker and measures pixels to check when it is drawn, where
 * its bar stands and how fast its text moves. Frames come from tickerState, which puts a match on
 * air with the ticker starting at time 0, so the last argument of renderFrame is the ticker's age
 * in seconds. The final test needs no picture and checks the cycle arithmetic of tickerCycleStart
 * directly.
 */
#include "support/TestSupport.h"

#include "football/SportsState.h"
#include "football/drawing/LineupTicker.h"
#include "football/drawing/SportsLayers.h"
#include "football_drawing.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::test;

namespace {

struct LineupTicker : ::testing::Test {
    Renderer renderer{MediaClock::system(), showLayers()};
};

GraphicsState tickerState(std::vector<TickerSegment> segments, Fade fade = standing(1))
{
    GraphicsState s = onAir(probeMatch());
    s.edit<SportsState>().ticker = fade;
    s.edit<SportsState>().tickerSegments = std::move(segments);
    s.edit<SportsState>().tickerStart = 0;
    return s;
}

std::vector<TickerSegment> lineups()
{
    return {{QStringLiteral("CAS"), red}, {QStringLiteral("1 GOLEIRO  ·  9 CAMISA (C)"), std::nullopt}};
}

// Where the red team pill begins on the bar's middle row.
int pillLeft(const QImage &image, int row)
{
    for (int x = 0; x < image.width(); ++x) {
        const QRgb p = rawPixel(image, x, row);
        if (qRed(p) - qGreen(p) > 100 && qRed(p) - qBlue(p) > 100)
            return x;
    }
    return -1;
}

std::pair<int, int> columnRun(const QImage &image, int x, int threshold)
{
    // Rows are inclusive, so a height is last + 1 - first. Gaps between the two are not noticed,
    // and a column with nothing above the threshold gives {-1, -1}.
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        if (alphaAt(image, x, y) > threshold) {
            if (first < 0)
                first = y;
            last = y;
        }
    return {first, last};
}

} // namespace

TEST_F(LineupTicker, DrawsNothingWithoutSegmentsOrAtTheThreshold)
{
    EXPECT_TRUE(isTransparent(renderFrame(renderer, tickerState(lineups(), standing(0.001)), 640, 360, 5)));
    EXPECT_TRUE(isTransparent(renderFrame(renderer, tickerState({}), 640, 360, 5)));
}

TEST_F(LineupTicker, BarStandsAboveTheMarginAndRisesAsItComesIn)
{
    // Bottom margin 64.8 and bar height 62 put the top at 953.2. At 0.5 the bar still lacks (1 -
    // 0.5)^3 = 0.125 of its 30 pixel rise, so it stands 3.75 lower.
    const double barTop = 1080 - 1080 * 0.06 - 62;
    const struct {
        double v;
        double top;
        int threshold;  // the solid bar against its fainter shadow
    } cases[] = {{1, barTop, 220}, {0.5, barTop + 30 * 0.125, 100}};
    for (const auto &c : cases) {
        const QImage image = renderFrame(renderer, tickerState(lineups(), standing(c.v)), 1920, 1080, 0.1);
        // At 0.1 s the text has not come in yet, so column 1700 crosses the bar alone.
        const auto [top, bottom] = columnRun(image, 1700, c.threshold);
        EXPECT_NEAR(top, c.top, 1.5) << c.v;
        EXPECT_NEAR(bottom + 1, c.top + 62, 1.5) << c.v;
    }
}

TEST_F(LineupTicker, TextWaitsForTheBarThenEntersAtTheRight)
{
    // An empty run draws nothing: the bar and its label alone.
    const GraphicsState bare = tickerState({{QString(), std::nullopt}});
    const GraphicsState full = tickerState(lineups());
    // The first run waits at the scroll area's right end (1792.8 here).
    EXPECT_TRUE(sameIn(renderFrame(renderer, full, 1920, 1080, 0.55), renderFrame(renderer, bare, 1920, 1080, 0.55),
                       QRect(0, 0, 1789, 1080)));
    EXPECT_NE(renderFrame(renderer, full, 1920, 1080, 1.0), renderFrame(renderer, bare, 1920, 1080, 1.0));
}

TEST_F(LineupTicker, ScrollsAtTheDesignSpeedScaledToTheOutput)
{
    for (int height : {1080, 720}) {
        const int width = height * 16 / 9;
        const double k = height / 1080.0;
        const int row = int(height - height * 0.06 - 31 * k);
        const int before = pillLeft(renderFrame(renderer, tickerState(lineups()), width, height, 3), row);
        const int after = pillLeft(renderFrame(renderer, tickerState(lineups()), width, height, 4), row);
        // pillLeft gives -1 when no pill is found; without this stop two misses would be compared
        // as if they were positions.
        ASSERT_GT(before, 0);
        EXPECT_NEAR(before - after, 130 * k, 1.5) << height;
    }
}

TEST(TickerCycleStart, TakenByModuloSoHoursOnAirLandWhereAFreshStartWould)
{
    const double left = 400, right = 1800, cycle = 937.25;
    // The way the cycle start was first described: whole cycles added one by one.
    auto stepped = [&](double offset) {
        double start = right - offset;
        while (start + cycle < left)
            start += cycle;
        return start;
    };
    // 2337.25 is the edge case: the start is -537.25 and one more cycle lands exactly on left,
    // which is not below it, so no cycle is added. With 2400 the start of -600 moves on to 337.25.
    for (double offset : {0.0, 100.0, 1400.0, 2337.25, 2400.0, 9000.5})
        EXPECT_NEAR(tickerCycleStart(left, right, cycle, offset), stepped(offset), 1e-9) << offset;

    const double sixHours = 130 * 6 * 3600;  // default speed at 1080 lines
    // The three added cycles keep the short offset past the first entry, where the start would
    // still be right of left and not yet wrapped.
    const double phase = std::fmod(sixHours, cycle) + 3 * cycle;
    const double late = tickerCycleStart(left, right, cycle, sixHours);
    EXPECT_NEAR(late, tickerCycleStart(left, right, cycle, phase), 1e-6);
    EXPECT_GE(late + cycle, left);
    EXPECT_LT(late, left);
}
