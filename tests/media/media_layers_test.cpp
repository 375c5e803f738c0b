// The media layers drawn through the renderer's draw pass, probed at their
// geometry on 1080- and 720-line outputs.

#include "media_layers_support.h"

#include "graphics/GraphicsState.h"
#include "graphics/Renderer.h"
#include "media/ImageRotation.h"
#include "media/LFrameDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tvx;
using namespace tvx::test;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

::testing::AssertionResult nearRect(const QRectF &actual, const QRectF &expected)
{
    const double e = 1e-6;
    if (std::abs(actual.x() - expected.x()) < e && std::abs(actual.y() - expected.y()) < e
        && std::abs(actual.width() - expected.width()) < e && std::abs(actual.height() - expected.height()) < e)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x() << ", " << actual.y() << ", " << actual.width() << " x "
                                         << actual.height() << ")";
}

// An opaque black frame with no border, fully on, so probes read plain colours.
GraphicsState lframeOn(double f = 1)
{
    GraphicsState s;
    s.media.lframe = held(f);
    s.media.l.tint = RGBA{0, 0, 0, 1};
    s.media.l.border = false;
    return s;
}

} // namespace

TEST(LFrameLayer, GeometryFollowsBandAndMargin)
{
    struct Case {
        double size, margin, w, h;
        QRectF hole, side, bottom;
    };
    const Case cases[] = {
        {0.25, 0.02, 1920, 1080, {38.4, 21.6, 1401.6, 788.4}, {1464, 45.6, 432, 740.4}, {24, 834, 1872, 222}},
        // 720 lines: every length two thirds of the 1080-line one.
        {0.25, 0.02, 1280, 720, {25.6, 14.4, 934.4, 525.6}, {976, 30.4, 288, 493.6}, {16, 556, 1248, 148}},
        // The hole never goes below 30 % of the output.
        {0.5, 0.3, 1920, 1080, {576, 324, 576, 324}, {1176, 348, 720, 276}, {24, 672, 1872, 384}},
        // A value that is no number leaves the smallest hole at the corner.
        {notANumber, notANumber, 1920, 1080, {0, 0, 576, 324}, {600, 24, 1296, 276}, {24, 348, 1872, 708}},
    };
    for (const Case &c : cases) {
        LFrameSettings l;
        l.size = c.size;
        l.margin = c.margin;
        const LFrameLayout g = LFrameLayout::of(l, c.w, c.h, c.h / 1080);
        SCOPED_TRACE(testing::Message() << c.size << " / " << c.margin << " at " << c.h);
        EXPECT_TRUE(nearRect(g.hole, c.hole));
        EXPECT_TRUE(nearRect(g.side, c.side));
        EXPECT_TRUE(nearRect(g.bottom, c.bottom));
        EXPECT_DOUBLE_EQ(g.radius, 8 * c.h / 1080);
    }
}

TEST(LFrameLayer, HoleShowsWhatLiesBelowAndBorderStraddlesIt)
{
    Renderer renderer;
    GraphicsState s = lframeOn();
    s.media.l.tint = RGBA{0.2, 0.4, 0.6, 1};
    s.media.l.accent = RGBA{1, 0, 0, 1};
    const QImage plain = renderFrame(renderer, s, 1920, 1080);
    // Hole (38.4, 21.6) to (1440, 810): transparent inside, tint outside.
    EXPECT_EQ(rawPixel(plain, 700, 400), 0u);
    EXPECT_EQ(rawPixel(plain, 40, 400), 0u);
    EXPECT_TRUE(near(rawPixel(plain, 37, 400), premultiplied(s.media.l.tint)));
    EXPECT_TRUE(near(rawPixel(plain, 1441, 400), premultiplied(s.media.l.tint)));
    EXPECT_TRUE(near(rawPixel(plain, 700, 811), premultiplied(s.media.l.tint)));
    // Rounded corners: the hole's very corner pixel is frame.
    EXPECT_TRUE(near(rawPixel(plain, 39, 22), premultiplied(s.media.l.tint), 60));
    const Span across = rowSpan(plain, 400, 255, 0, 700);
    EXPECT_NEAR(across.end, 38.4, 0.1);

    s.media.l.border = true;
    const QImage bordered = renderFrame(renderer, s, 1920, 1080);
    // 4 px line on the outline: 2 px of it inside the hole.
    EXPECT_TRUE(near(rawPixel(bordered, 39, 400), premultiplied(s.media.l.accent)));
    EXPECT_TRUE(near(rawPixel(bordered, 37, 400), premultiplied(s.media.l.accent)));
    EXPECT_EQ(rawPixel(bordered, 41, 400), 0u);
    EXPECT_NEAR(rowSpan(bordered, 400, 255, 0, 700).end, 40.4, 0.1);
}

TEST(LFrameLayer, SlidesInFromBottomRightWithStaggeredContent)
{
    Renderer renderer;
    GraphicsState s = lframeOn(0.5);
    s.media.l.sideImages = {solidPicture("red", Qt::red)};
    s.media.l.bottomText = QStringLiteral("ao vivo");
    const QImage half = renderFrame(renderer, s, 1920, 1080);
    // Shifted by 0.27 x (1920, 1080) x 0.125 = (64.8, 36.45); frame already opaque.
    EXPECT_NEAR(rowSpan(half, 400, 255, 0, 700).end, 38.4 + 64.8, 0.1);
    EXPECT_NEAR(columnSpan(half, 700, 255, 0, 300).end, 21.6 + 36.45, 0.1);
    EXPECT_EQ(qAlpha(rawPixel(half, 10, 10)), 0) << "the frame has slid away from the top left";
    EXPECT_EQ(qAlpha(rawPixel(half, 80, 400)), 255);
    // Side images at 1/6 over the black frame; the bottom still empty.
    const QPointF side = LFrameLayout::of(s.media.l, 1920, 1080, 1).side.center() + QPointF(64.8, 36.45);
    EXPECT_TRUE(near(rawPixel(half, int(side.x()), int(side.y())), opaqueRgb(int(std::lround(255 / 6.0)), 0, 0)));
    const QRectF bottom = LFrameLayout::of(s.media.l, 1920, 1080, 1).bottom.translated(64.8, 36.45);
    for (int x = int(bottom.left()); x < 1920; x += 7)
        ASSERT_EQ(rawPixel(half, x, int(bottom.center().y())), opaqueRgb(0, 0, 0)) << x;

    EXPECT_TRUE(isTransparent(renderFrame(renderer, lframeOn(0.001), 1920, 1080)));
    EXPECT_FALSE(isTransparent(renderFrame(renderer, lframeOn(0.01), 1920, 1080)));
}

TEST(LFrameLayer, BottomImageWinsOverTextAndAMissingOneGivesWay)
{
    Renderer renderer;
    GraphicsState s = lframeOn();
    s.sports.match = std::make_shared<const Match>();
    s.media.l.bottomText = QStringLiteral("patrocínio oficial");
    const QRectF bottom = LFrameLayout::of(s.media.l, 1920, 1080, 1).bottom;
    auto whiteIn = [&](const QImage &frame) {
        for (int y = int(bottom.top()); y < int(bottom.bottom()); y += 2)
            for (int x = int(bottom.left()); x < int(bottom.right()); ++x)
                if (qRed(rawPixel(frame, x, y)) > 200 && qBlue(rawPixel(frame, x, y)) > 200)
                    return QRectF(x, y, 1, 1);
        return QRectF();
    };
    const QImage text = renderFrame(renderer, s, 1920, 1080);
    const QRectF found = whiteIn(text);
    ASSERT_FALSE(found.isNull()) << "the bottom text is drawn";
    EXPECT_GT(found.x(), bottom.left() + 100) << "centred, not from the left edge";

    s.media.l.bottomImagePath = solidPicture("blue", Qt::blue, 400, 50);
    const QImage image = renderFrame(renderer, s, 1920, 1080);
    EXPECT_TRUE(whiteIn(image).isNull());
    EXPECT_EQ(rawPixel(image, int(bottom.center().x()), int(bottom.center().y())), opaqueRgb(0, 0, 255));

    s.media.l.bottomImagePath = QStringLiteral("/nonexistent/bottom.png");
    EXPECT_FALSE(whiteIn(renderFrame(renderer, s, 1920, 1080)).isNull());
}

TEST(ImageRotation, DissolvesOverTheEndOfEachPeriod)
{
    struct Case {
        size_t count;
        double period, start, time;
        size_t current, next;
        double mix;
    };
    const Case cases[] = {
        {3, 8, 100, 109, 1, 2, 0},        // alone after its first second
        {3, 8, 100, 115.3, 1, 2, 0},      // the dissolve starts 0.7 s before the period ends
        {3, 8, 100, 115.65, 1, 2, 0.5},   // half way through the 0.7 s dissolve
        {3, 8, 100, 123.99, 2, 0, 0.69 / 0.7},  // the last dissolves into the first
        {3, 8, 100, 124, 0, 1, 0},        // the last one has dissolved into the first
        {2, 1.5, 0, 1.25, 0, 1, 0.5},     // a period of 1.5 dissolves over 0.5 s
        {2, 6, 0, 5.3, 0, 1, 0},          // 6 s: alone for 5.3 s
        {1, 8, 0, 7.9, 0, 0, 0},          // a single image never dissolves
        {3, 8, 100, 50, 0, 1, 0},         // before the start: the first image
        // No period: the first image alone, whatever the time.
        {3, 0, 0, 1e9, 0, 0, 0},
        {3, -5, 0, 12, 0, 0, 0},
        {3, notANumber, 0, 12, 0, 0, 0},
        {3, std::numeric_limits<double>::infinity(), 0, 12, 0, 0, 0},
        {3, 8, notANumber, 12, 0, 1, 0},
    };
    for (const Case &c : cases) {
        const RotationFrame r = RotationFrame::at(c.count, c.period, c.start, c.time);
        SCOPED_TRACE(testing::Message() << c.count << " images, period " << c.period << " at " << c.time - c.start);
        EXPECT_EQ(r.current, c.current);
        if (c.count > 1 && c.mix > 0) {
            EXPECT_EQ(r.next, c.next);
        }
        EXPECT_NEAR(r.mix, c.mix, 1e-9);
    }
}
