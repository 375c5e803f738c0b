#include "drawing_support.h"
#include "graphics/show/ShowLayers.h"
#include "support/TestSupport.h"

#include "graphics/renderer/ClockDrawing.h"
#include "graphics/renderer/CrawlDrawing.h"
#include "graphics/renderer/LogoDrawing.h"
#include "graphics/renderer/TextLines.h"

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::test;

namespace {

class Layers : public ::testing::Test {
protected:
    Renderer renderer{MediaClock::system(), showLayers()};
};

QDateTime at(int day, int month, int h, int m, int s)
{
    return QDateTime(QDate(2026, month, day), QTime(h, m, s));
}

// The leftmost column in rows [top, bottom) where a light (text) pixel shows
// over the dark crawl bar, at or right of `from`; -1 when none.
int firstLightColumn(const QImage &image, int top, int bottom, int from)
{
    for (int x = from; x < image.width(); ++x)
        for (int y = top; y < bottom; ++y)
            if (qGreen(rawPixel(image, x, y)) > 128)
                return x;
    return -1;
}

} // namespace

// --- crawl -------------------------------------------------------------------

TEST_F(Layers, CrawlBarAtTheBottomAndAtTheTop)
{
    GraphicsState s;
    s.crawl = held(1);
    s.crawlText = QStringLiteral("Notícia");
    s.crawlStart = 0;  // at time 0 the text is still at the right edge
    s.global.crawlLabel.clear();
    const int barAlpha = alphaOf(s.global.crawlBarColor);

    QImage frame = renderFrame(renderer, s, 1920, 1080);
    Span bar = columnSpan(frame, 960, barAlpha);
    EXPECT_NEAR(bar.begin, 973.6, 0.05);
    EXPECT_NEAR(bar.end, 973.6 + 57.8, 0.05);
    EXPECT_NEAR(rowSpan(frame, 1000, barAlpha).begin, 0, 0.01);
    EXPECT_NEAR(rowSpan(frame, 1000, barAlpha).end, 1920, 0.01);

    s.global.crawlAtTop = true;
    frame = renderFrame(renderer, s, 1920, 1080);
    bar = columnSpan(frame, 960, barAlpha);
    EXPECT_NEAR(bar.begin, 48.6, 0.05);
    EXPECT_NEAR(bar.end, 48.6 + 57.8, 0.05);

    // Half faded in: half the opacity, half a bar nearer its edge.
    s.global.crawlAtTop = false;
    s.crawl = held(0.5);
    frame = renderFrame(renderer, s, 1920, 1080);
    const int halfAlpha = alphaOf(s.global.crawlBarColor, 0.5);
    bar = columnSpan(frame, 960, halfAlpha);
    EXPECT_NEAR(bar.begin, 973.6 + 28.9, 0.05);
    EXPECT_NEAR(alphaAt(frame, 960, 1040), halfAlpha, 1);

    s.global.crawlAtTop = true;
    frame = renderFrame(renderer, s, 1920, 1080);
    bar = columnSpan(frame, 960, halfAlpha);
    EXPECT_NEAR(bar.begin, 48.6 - 28.9, 0.05);

    // An empty text or a fade at the threshold draws nothing.
    s.crawl = held(1);
    s.crawlText.clear();
    EXPECT_TRUE(isTransparent(renderFrame(renderer, s, 480, 270)));
    s.crawlText = QStringLiteral("x");
    s.crawl = held(0.001);
    EXPECT_TRUE(isTransparent(renderFrame(renderer, s, 480, 270)));
}

TEST_F(Layers, CrawlTextPositionAfterOneSecond)
{
    GraphicsState s;
    s.crawl = held(1);
    s.crawlText = QStringLiteral("HHHH HHHH");
    s.crawlStart = 10;
    s.global.crawlLabel.clear();

    QImage frame = renderFrame(renderer, s, 1920, 1080, 11);
    int first = firstLightColumn(frame, 974, 1031, 0);
    EXPECT_GE(first, 1780);
    EXPECT_LE(first, 1780 + 6);  // the H's side bearing

    // The same design distance on a frame a quarter the size.
    frame = renderFrame(renderer, s, 480, 270, 11);
    first = firstLightColumn(frame, int(270 * 0.955 - 1.7 * 8.5), 270, 0);
    EXPECT_GE(first, 445);
    EXPECT_LE(first, 445 + 3);

    // Before its start the text waits at the right edge.
    frame = renderFrame(renderer, s, 1920, 1080, 9);
    EXPECT_EQ(firstLightColumn(frame, 974, 1031, 0), -1);

    EXPECT_DOUBLE_EQ(crawlTextX(1920, 1, 140, 10, 11, 0, 5000), 1780);
    EXPECT_DOUBLE_EQ(crawlTextX(3840, 2, 140, 10, 11, 0, 5000), 3560);
    EXPECT_DOUBLE_EQ(crawlTextX(1920, 1, 140, 10, 9, 0, 5000), 1920);
}

TEST_F(Layers, CrawlLoopsBehindTheLabel)
{
    // The copy keeps coming back: x always lies in (LB - sw, LB] once past the label.
    struct Case {
        double time, label, copy, expected;
    } cases[] = {
        {0, 200, 1000, 1920},               // not started moving
        {12, 200, 1000, 1920 - 1680},       // 240: still right of the label
        {13, 200, 1000, 100},               // left of the label edge: the copy is partly behind it
        {20, 200, 1000, 200 + std::fmod(1920 - 2800.0 - 200, 1000)},
        {100, 0, 1000, std::fmod(1920 - 14000.0, 1000)},
        {1920.0 / 140, 0, 1000, 0},         // exactly at the label edge
    };
    for (const Case &c : cases) {
        const double x = crawlTextX(1920, 1, 140, 0, c.time, c.label, c.copy);
        EXPECT_NEAR(x, c.expected, 1e-9) << c.time;
        EXPECT_GT(x, c.label - c.copy);
    }

    GraphicsState s;
    s.crawl = held(1);
    s.crawlText = QStringLiteral("Chuva forte");
    s.crawlStart = 0;
    const QImage frame = renderFrame(renderer, s, 1920, 1080, 30);
    // The label box in its colour, as wide as 5 % of the frame, the label and 48.
    const double lw = textWidth(renderer, s.global.crawlLabel, s.global.crawlLabelFont, 34);
    const double LB = 0.05 * 1920 + lw + 48;
    EXPECT_TRUE(near(rawPixel(frame, 20, 1000), premultiplied(s.global.crawlLabelColor)));
    EXPECT_TRUE(near(rawPixel(frame, int(LB) - 2, 1000), premultiplied(s.global.crawlLabelColor)));
    EXPECT_FALSE(near(rawPixel(frame, int(LB) + 2, 1000), premultiplied(s.global.crawlLabelColor)));
    // The moving text shows somewhere right of the label and never over it.
    EXPECT_GE(firstLightColumn(frame, 974, 1031, int(std::ceil(LB))), int(LB));
    EXPECT_EQ(crawlCopy(QStringLiteral("a")), QStringLiteral("a      \u2022      "));
}

// --- clock -------------------------------------------------------------------

TEST(ClockText, Formats)
{
    const QDateTime morning = at(3, 3, 9, 5, 7);
    EXPECT_EQ(clockText(morning, true, false), "09:05:07");
    EXPECT_EQ(clockText(morning, false, false), "09:05");
    EXPECT_EQ(clockText(morning, false, true), "03/03  09:05");
    EXPECT_EQ(clockText(at(31, 12, 23, 59, 59), true, true), "31/12  23:59:59");
    EXPECT_EQ(clockTemplate(true, true), "00/00  00:00:00");
    EXPECT_EQ(clockTemplate(false, false), "00:00");
}

TEST_F(Layers, ClockBoxSizeAndCorner)
{
    GraphicsState s;
    s.clock = held(1);
    s.global.clockCorner = Corner::bottomLeft;
    const int boxAlpha = alphaOf(s.global.clockBarColor);

    QImage frame = renderFrame(renderer, s, 1920, 1080, 0, at(3, 3, 9, 5, 7));
    const Span column = columnSpan(frame, 125, boxAlpha);  // clear of the corner radius and the text
    EXPECT_NEAR(column.begin, 1015.2 - 54.4, 0.05);
    EXPECT_NEAR(column.end, 1015.2, 0.05);
    const Span row = rowSpan(frame, 968, boxAlpha);  // below the rounded corner, above the digits
    EXPECT_NEAR(row.begin, 115.2, 0.05);
    const double templateW = textWidth(renderer, "00:00", s.global.clockFont, 34);
    EXPECT_NEAR(row.end - row.begin, templateW + 44, 0.1);

    // The template keeps the width while the digits change.
    const QRectF at0000 = clockBox(renderer, s.global, "00:00", false, 1920, 1080);
    const QRectF at1111 = clockBox(renderer, s.global, "11:11", false, 1920, 1080);
    EXPECT_DOUBLE_EQ(at0000.width(), at1111.width());
    frame = renderFrame(renderer, s, 1920, 1080, 0, at(3, 3, 11, 11, 0));
    EXPECT_NEAR(rowSpan(frame, 968, boxAlpha).end, row.end, 0.05);

    // Every corner, the same margins.
    struct Case {
        Corner corner;
        double left, top;
    } cases[] = {
        {Corner::topLeft, 115.2, 64.8},
        {Corner::topRight, 1920 - 115.2 - at0000.width(), 64.8},
        {Corner::bottomRight, 1920 - 115.2 - at0000.width(), 1015.2 - 54.4},
    };
    for (const Case &c : cases) {
        s.global.clockCorner = c.corner;
        frame = renderFrame(renderer, s, 1920, 1080, 0, at(3, 3, 9, 5, 7));
        const Span r = rowSpan(frame, int(c.top) + 8, boxAlpha);
        EXPECT_NEAR(r.begin, c.left, 0.05);
        const Span col = columnSpan(frame, int(c.left) + 10, boxAlpha);
        EXPECT_NEAR(col.begin, c.top, 0.05);
    }

    // With seconds and the date the box grows to the longer template.
    s.clockSeconds = true;
    s.global.clockShowDate = true;
    EXPECT_NEAR(clockBox(renderer, s.global, clockText(at(3, 3, 9, 5, 7), true, true), true, 1920, 1080).width(),
                textWidth(renderer, "00/00  00:00:00", s.global.clockFont, 34) + 44, 0.5);

    s.clock = held(0.5);
    frame = renderFrame(renderer, s, 1920, 1080, 0, at(3, 3, 9, 5, 7));
    EXPECT_EQ(alphaAt(frame, 1920 - 130, 1010), alphaOf(s.global.clockBarColor, 0.5));
}

// --- logo --------------------------------------------------------------------

TEST_F(Layers, LogoSizeAndCorner)
{
    const QString path = freshFolder("station") + "/logo.png";
    QImage red(200, 100, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(path));

    GraphicsState s;
    s.logo = held(1);
    s.logoPath = path;
    QImage frame = renderFrame(renderer, s, 1920, 1080);
    Span col = columnSpan(frame, 1700, 255);
    EXPECT_NEAR(col.begin, 64.8, 0.1);
    EXPECT_NEAR(col.end - col.begin, 108, 0.1);
    Span row = rowSpan(frame, 100, 255);
    EXPECT_NEAR(row.end, 1920 - 115.2, 0.1);
    EXPECT_NEAR(row.end - row.begin, 216, 0.1);
    EXPECT_TRUE(near(rawPixel(frame, 1700, 100), qRgba(255, 0, 0, 255)));

    // Twice the frame, twice everything.
    frame = renderFrame(renderer, s, 3840, 2160);
    col = columnSpan(frame, 3400, 255);
    EXPECT_NEAR(col.begin, 129.6, 0.1);
    EXPECT_NEAR(col.end - col.begin, 216, 0.1);
    row = rowSpan(frame, 200, 255);
    EXPECT_NEAR(row.end, 3840 - 230.4, 0.1);

    // Opacity is the fade times the style's logo opacity.
    s.logo = held(0.5);
    s.global.logoOpacity = 0.8;
    s.global.logoCorner = Corner::bottomLeft;
    frame = renderFrame(renderer, s, 1920, 1080);
    EXPECT_NEAR(alphaAt(frame, 115 + 100, 1080 - 65 - 50), 102, 1);

    // A missing file draws nothing.
    s.logoPath = path + ".gone";
    EXPECT_TRUE(isTransparent(renderFrame(renderer, s, 480, 270)));
}

TEST(CornerBox, Corners)
{
    EXPECT_EQ(cornerBox(Corner::topLeft, 1920, 1080, 0.06, 100, 50), QRectF(115.2, 64.8, 100, 50));
    EXPECT_EQ(cornerBox(Corner::bottomRight, 1920, 1080, 0.06, 100, 50),
              QRectF(1920 - 115.2 - 100, 1080 - 64.8 - 50, 100, 50));
}
