/*
 * Draws football event banners off screen and measures the pixels: the card's size, the limits of
 * its text, the pulse of the goal glow. bannerOf makes the content, bannerState puts it on air
 * with a fade, and renderFrame paints that state with the fixture's renderer at a given size and
 * time. The other two tests check the ink chosen for a coloured ground and the cache behind the
 * glowing glass card.
 */
#include "support/TestSupport.h"

#include "football/SportsState.h"
#include "football/drawing/FootballPaint.h"
#include "football/drawing/SportsLayers.h"
#include "football_drawing.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::test;

namespace {

// Googletest builds a new fixture, and so a new renderer, for each test. The layer cache is
// reached through the class instead, which is why the cache test clears it itself.
struct EventBanner : ::testing::Test {
    Renderer renderer{MediaClock::system(), showLayers()};
};

SportsBanner bannerOf(EventKind kind, std::vector<SubPair> subs = {})
{
    SportsBanner b;
    b.kind = kind;
    b.side = Side::home;
    b.title = QStringLiteral("GOL");
    b.line1 = QStringLiteral("9  CAMISA");
    b.line2 = QStringLiteral("Casa");
    b.minute = QStringLiteral("23' 1T");
    b.scoreline = QStringLiteral("CAS 1 × 0 VIS");
    b.subs = std::move(subs);
    return b;
}

// The banner is stored as given, so an empty optional leaves a fade at full with nothing to draw,
// which is a different case from content with its fade near 0.
GraphicsState bannerState(const std::optional<SportsBanner> &banner, Fade fade = standing(1))
{
    GraphicsState s = onAir(probeMatch());
    s.edit<SportsState>().banner = fade;
    s.edit<SportsState>().bannerData = banner;
    return s;
}

// The extent of the solid card along a row or a column (its shadow and glow
// are fainter than the opaque card).
std::pair<int, int> solidRun(const QImage &image, bool alongRow, int fixed)
{
    const int n = alongRow ? image.width() : image.height();
    int first = -1, last = -1;
    for (int i = 0; i < n; ++i)
        if ((alongRow ? alphaAt(image, i, fixed) : alphaAt(image, fixed, i)) > 220) {
            if (first < 0)
                first = i;
            last = i;
        }
    // Both ends are inclusive, so the run's length is second - first + 1, and callers add 1 to the
    // right or bottom end. With no pixel above 220 the result is {-1, -1}. Gaps inside the run go
    // unnoticed.
    return {first, last};
}

} // namespace

TEST_F(EventBanner, DrawsNothingWithoutContentOrAtTheThreshold)
{
    EXPECT_TRUE(isTransparent(renderFrame(renderer, bannerState(bannerOf(EventKind::goal), standing(0.001)), 640, 360)));
    EXPECT_TRUE(isTransparent(renderFrame(renderer, bannerState(std::nullopt), 640, 360)));
}

TEST_F(EventBanner, CardSizeByKindAndOutputWidth)
{
    const SubPair pair{QStringLiteral("Entra"), 10, QStringLiteral("Sai"), 7};
    struct Case {
        SportsBanner banner;
        int width;
        double cardW;
        double cardH;
    } cases[] = {
        {bannerOf(EventKind::goal), 1920, 1400, 156},
        {bannerOf(EventKind::secondYellow), 1920, 1400, 156},
        {bannerOf(EventKind::substitution, {pair, pair, pair}), 1920, 1400, 238},
        {bannerOf(EventKind::substitution, {pair}), 1920, 1400, 146},
        {bannerOf(EventKind::substitution), 1920, 1400, 146},  // empty pairs: one row from the lines
        {bannerOf(EventKind::red), 1400, 0.86 * 1400, 156},    // narrow output: 86 % of the width
    };
    for (const Case &c : cases) {
        const QImage image = renderFrame(renderer, bannerState(c.banner), c.width, 1080);
        // The card is centred at half the width and 78 % of the height. For a goal at 1920 x 1080
        // that is (960, 842.4), so a card of 1400 x 156 spans x 260 to 1660 and y 764.4 to 920.4.
        const double cx = c.width * 0.5, cy = 1080 * 0.78;
        const auto [left, right] = solidRun(image, true, int(cy));
        const auto [top, bottom] = solidRun(image, false, int(cx));
        EXPECT_NEAR(left, cx - c.cardW / 2, 1.5) << int(c.banner.kind);
        EXPECT_NEAR(right + 1, cx + c.cardW / 2, 1.5) << int(c.banner.kind);
        EXPECT_NEAR(top, cy - c.cardH / 2, 1.5) << int(c.banner.kind);
        EXPECT_NEAR(bottom + 1, cy + c.cardH / 2, 1.5) << int(c.banner.kind);
    }
}

TEST_F(EventBanner, LongTextsStayInsideTheTextColumn)
{
    // The same card with its first line empty: whatever differs from it in the band below was
    // painted by that line.
    const QImage reference = [&] {
        SportsBanner b = bannerOf(EventKind::goal);
        b.line1.clear();
        return renderFrame(renderer, bannerState(b), 1920, 1080);
    }();
    const double minX = 960 - 700, minY = 842.4 - 78;
    for (const QString &line : {QString(200, QChar('W')), QString::fromUtf8("😀⚽ JOGADOR ") + QString(190, QChar(0x00C9))}) {
        SportsBanner b = bannerOf(EventKind::goal);
        b.line1 = line;
        // The band covers rows 824 to 879. The text column starts 160 px inside the card and is
        // 990 px wide, so ink may lie between x 420 and 1410, with one pixel of slack at either
        // end.
        const auto [left, right] = differingColumns(reference, renderFrame(renderer, bannerState(b), 1920, 1080),
                                                    QRect(0, int(minY + 60), 1920, 56));
        ASSERT_LE(left, right);
        EXPECT_GE(left, int(minX + 160) - 1);
        EXPECT_LE(right, int(minX + 160 + 990) + 1);
    }
}

TEST_F(EventBanner, GoalGlowPulsesOnlyWhileShown)
{
    const QPoint above(960, int(842.4 - 78 - 8));
    auto redAbove = [&](Fade fade, double time) {
        const QImage image = renderFrame(renderer, bannerState(bannerOf(EventKind::goal), fade), 1920, 1080, time);
        // A neutral shadow has equal red and green and cancels out, so the difference measures the
        // glow's red tint alone.
        return qRed(rawPixel(image, above.x(), above.y())) - qGreen(rawPixel(image, above.x(), above.y()));
    };
    EXPECT_GT(redAbove(standing(1), 0.4), 20);           // sin(1.6): near the peak
    // At this time the fade towards 0 has not lowered the card yet. The glow must go by where the
    // fade is heading, not by how visible the card still is.
    EXPECT_LT(redAbove(Fade{1, 0, 0.4, 1}, 0.4), 5);     // taken down: no glow while it leaves
    EXPECT_NE(redAbove(standing(1), 0.4), redAbove(standing(1), 1.2));
}

TEST(TextOnColour, DarkOnLightGroundsWhiteElsewhere)
{
    // The cases close in on the switch between the inks from both sides: 0.575 still takes white
    // and 0.79 already takes dark.
    const RGBA dark{0.06, 0.07, 0.10, 1}, white{1, 1, 1, 1};
    const struct {
        RGBA ground;
        RGBA ink;
    } cases[] = {
        {{1.0, 0.83, 0.05, 1}, dark},   // the yellow card tag, luminance 0.79
        {{0.2, 0.8, 0.4, 1}, white},    // the substitution tag, 0.575
        {{0.92, 0.12, 0.14, 1}, white}, // the red card tag
        {{1, 1, 1, 1}, dark},
    };
    for (const auto &c : cases)
        EXPECT_EQ(textColorOn(c.ground), c.ink) << luminance(c.ground);
}

// A glow amount is taken in hundredths before it keys, sizes and blurs the
// cached card, so a card cached for one amount is the exact picture of any
// amount with the same key, at scales where margins round differently.
TEST_F(EventBanner, GlowingGlassCacheMatchesAFreshDrawing)
{
    for (double k : {2.0 / 3.0, 1.0, 2.0}) {
        // The image is wiped before each amount, so the result shows the last amount only. Earlier
        // ones can affect it through the cache alone, and the fractional position brings the
        // rounding of the margins into play.
        auto draw = [&](std::initializer_list<double> amounts) {
            QImage image(900, 400, QImage::Format_ARGB32_Premultiplied);
            for (double amount : amounts) {
                image.fill(Qt::transparent);
                QPainter p(&image);
                renderer.glass(p, QRectF(150.3, 100.6, 600, 156 * k), 22 * k, RGBA{0.1, 0.1, 0.2, 0.7}, k, 1,
                               Renderer::GlassGlow{RGBA{1, 0, 0, 1}, amount}, true);
            }
            return image;
        };
        Renderer::layerCache().clear();
        // 45.10 and 45.49 hundredths both become 45, so the second drawing finds the card that the
        // first one cached.
        const QImage afterOther = draw({0.4510, 0.4549});
        // Without this second clearing the comparison would read the same cached card twice and
        // prove nothing.
        Renderer::layerCache().clear();
        EXPECT_EQ(afterOther, draw({0.4549})) << k;
    }
}
