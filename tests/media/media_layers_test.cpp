// The media layers drawn through the renderer's draw pass, probed at their
// geometry on 1080- and 720-line outputs.

#include "media_layers_support.h"

#include "core/show/SavedState.h"
#include "football/SportsState.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/SafeArea.h"
#include "graphics/renderer/TextLines.h"
#include "graphics/show/ShowLayers.h"
#include "graphics/show/StillRender.h"
#include "media/MediaGraphics.h"
#include "media/MediaSettings.h"
#include "media/RotationFrame.h"
#include "media/drawing/LFrameDrawing.h"
#include "media/drawing/MediaLayers.h"
#include "media/drawing/SponsorsDrawing.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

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
    s.edit<MediaGraphics>().lframe = held(f);
    s.edit<MediaGraphics>().l.tint = RGBA{0, 0, 0, 1};
    s.edit<MediaGraphics>().l.border = false;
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
    Renderer renderer{MediaClock::system(), showLayers()};
    GraphicsState s = lframeOn();
    s.edit<MediaGraphics>().l.tint = RGBA{0.2, 0.4, 0.6, 1};
    s.edit<MediaGraphics>().l.accent = RGBA{1, 0, 0, 1};
    const QImage plain = renderFrame(renderer, s, 1920, 1080);
    // Hole (38.4, 21.6) to (1440, 810): transparent inside, tint outside.
    EXPECT_EQ(rawPixel(plain, 700, 400), 0u);
    EXPECT_EQ(rawPixel(plain, 40, 400), 0u);
    EXPECT_TRUE(near(rawPixel(plain, 37, 400), premultiplied(s.part<MediaGraphics>().l.tint)));
    EXPECT_TRUE(near(rawPixel(plain, 1441, 400), premultiplied(s.part<MediaGraphics>().l.tint)));
    EXPECT_TRUE(near(rawPixel(plain, 700, 811), premultiplied(s.part<MediaGraphics>().l.tint)));
    // Rounded corners: the hole's very corner pixel is frame.
    EXPECT_TRUE(near(rawPixel(plain, 39, 22), premultiplied(s.part<MediaGraphics>().l.tint), 60));
    const Span across = rowSpan(plain, 400, 255, 0, 700);
    EXPECT_NEAR(across.end, 38.4, 0.1);

    s.edit<MediaGraphics>().l.border = true;
    const QImage bordered = renderFrame(renderer, s, 1920, 1080);
    // 4 px line on the outline: 2 px of it inside the hole.
    EXPECT_TRUE(near(rawPixel(bordered, 39, 400), premultiplied(s.part<MediaGraphics>().l.accent)));
    EXPECT_TRUE(near(rawPixel(bordered, 37, 400), premultiplied(s.part<MediaGraphics>().l.accent)));
    EXPECT_EQ(rawPixel(bordered, 41, 400), 0u);
    EXPECT_NEAR(rowSpan(bordered, 400, 255, 0, 700).end, 40.4, 0.1);
}

TEST(LFrameLayer, SlidesInFromBottomRightWithStaggeredContent)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    GraphicsState s = lframeOn(0.5);
    s.edit<MediaGraphics>().l.sideImages = {solidPicture("red", Qt::red)};
    s.edit<MediaGraphics>().l.bottomText = QStringLiteral("ao vivo");
    const QImage half = renderFrame(renderer, s, 1920, 1080);
    // Shifted by 0.27 x (1920, 1080) x 0.125 = (64.8, 36.45), to whole pixels;
    // the frame already opaque.
    EXPECT_NEAR(rowSpan(half, 400, 255, 0, 700).end, 38.4 + 64.8, 0.5);
    EXPECT_NEAR(columnSpan(half, 700, 255, 0, 300).end, 21.6 + 36.45, 0.5);
    EXPECT_EQ(qAlpha(rawPixel(half, 10, 10)), 0) << "the frame has slid away from the top left";
    EXPECT_EQ(qAlpha(rawPixel(half, 80, 400)), 255);
    // Side images at 1/6 over the black frame; the bottom still empty.
    const QPointF side = LFrameLayout::of(s.part<MediaGraphics>().l, 1920, 1080, 1).side.center() + QPointF(64.8, 36.45);
    EXPECT_TRUE(near(rawPixel(half, int(side.x()), int(side.y())), opaqueRgb(int(std::lround(255 / 6.0)), 0, 0)));
    const QRectF bottom = LFrameLayout::of(s.part<MediaGraphics>().l, 1920, 1080, 1).bottom.translated(64.8, 36.45);
    for (int x = int(bottom.left()); x < 1920; x += 7)
        ASSERT_EQ(rawPixel(half, x, int(bottom.center().y())), opaqueRgb(0, 0, 0)) << x;

    EXPECT_TRUE(isTransparent(renderFrame(renderer, lframeOn(0.001), 1920, 1080)));
    EXPECT_FALSE(isTransparent(renderFrame(renderer, lframeOn(0.01), 1920, 1080)));
}

TEST(LFrameLayer, PictureBelowIsLeftOutOnlyWhereTheFrameHidesIt)
{
    // The frame drawn over the whole picture is the reference: leaving out
    // what it hides must not change a pixel, sliding, fading or see-through
    // (but for the last bit of the picture's scaling, which depends on where
    // a copy starts).
    Renderer renderer{MediaClock::system(), showLayers()};
    FixedPicture source(barsImage(1280, 720).convertToFormat(QImage::Format_RGB32));
    renderer.setMediaSource(&source);
    struct Case {
        double f, tintAlpha;
        int w, h;
        std::optional<bool> crawlAtTop = {};  // the frame leaves the crawl's band to the picture
    };
    const Case cases[] = {
        {1, 1, 1920, 1080},   // at rest
        {0.7, 1, 1920, 1080}, // sliding, already opaque
        {0.3, 1, 1920, 1080}, // sliding in at 0.6
        {1, 0.8, 1920, 1080}, // see-through tint
        {0.8, 1, 1001, 563},  // a hole on no whole pixel
        {1, 1, 1920, 1080, false},
        {0.7, 1, 1280, 720, true},
    };
    for (const Case &c : cases) {
        GraphicsState s;
        s.edit<MediaGraphics>().fade = held(1);
        s.edit<MediaGraphics>().lframe = held(c.f);
        s.edit<MediaGraphics>().l.tint.a = c.tintAlpha;
        s.edit<MediaGraphics>().l.sideImages = {solidPicture("red", Qt::red)};
        s.edit<MediaGraphics>().l.bottomText = QStringLiteral("ao vivo");
        if (c.crawlAtTop) {
            s.crawl = held(1);
            s.crawlText = QStringLiteral("Letreiro");
            s.global.crawlAtTop = *c.crawlAtTop;
        }
        GraphicsState pictureOnly = s;
        pictureOnly.edit<MediaGraphics>().lframe = Fade{};
        pictureOnly.crawl = Fade{};
        GraphicsState frameOnly = s;
        frameOnly.edit<MediaGraphics>().fade = Fade{};
        QImage expected = renderFrame(renderer, pictureOnly, c.w, c.h);
        renderer.draw(expected, frameOnly, 0);
        const QImage drawn = renderFrame(renderer, s, c.w, c.h);
        int differing = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                differing += !near(rawPixel(drawn, x, y), rawPixel(expected, x, y), 1);
        EXPECT_EQ(differing, 0) << c.f << " / " << c.tintAlpha << " at " << c.h;
    }
}

// The frame filled with its tint and copied only round the hole matches the
// whole frame picture drawn through a painter that is clipped (which takes
// Qt's own drawing), over a picture below, resting, sliding and fading. Qt
// rounds a faded opaque pixel up to two steps apart from our faded copy.
TEST(LFrameLayer, FilledFrameMatchesTheWholeFramePicture)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    struct Case {
        double f, tintAlpha, size, margin;
        bool border;
        int w, h;
        bool background = false;
    };
    const Case cases[] = {
        {1, 1, 0.25, 0.02, true, 1920, 1080},
        {1, 1, 0.25, 0.02, false, 1280, 720},
        {0.7, 1, 0.25, 0.02, true, 1920, 1080},  // sliding, opaque
        {0.3, 1, 0.25, 0.02, true, 1920, 1080},  // sliding at 0.6
        {0.05, 1, 0.25, 0.02, true, 1920, 1080}, // nearly gone
        {1, 0.6, 0.25, 0.02, true, 1920, 1080},  // see-through tint
        {0.4, 0.6, 0.25, 0.02, false, 1001, 563},
        {1, 1, 0.1, 0, true, 1920, 1080},        // the hole at the corner
        {1, 1, 0.5, 0.3, true, 1920, 1080},      // the smallest hole
        {1, 1, 0.25, 0.02, true, 1920, 1080, true},
    };
    const QImage below = barsImage(1920, 1080);
    for (const Case &c : cases) {
        GraphicsState s = lframeOn(c.f);
        s.edit<MediaGraphics>().l.tint = RGBA{0.2, 0.4, 0.6, c.tintAlpha};
        s.edit<MediaGraphics>().l.accent = RGBA{1, 0.8, 0, 1};
        s.edit<MediaGraphics>().l.border = c.border;
        s.edit<MediaGraphics>().l.size = c.size;
        s.edit<MediaGraphics>().l.margin = c.margin;
        if (c.background)
            s.edit<MediaGraphics>().l.bgImagePath = barsPicture("lframe-background", 320, 180);
        QImage drawn = below.copy(0, 0, c.w, c.h);
        QImage expected = drawn;
        renderer.draw(drawn, s, 0);
        {
            QPainter p(&expected);
            p.setClipRect(expected.rect());
            renderer.draw(p, c.w, c.h, s, 0);
        }
        int differing = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                differing += !near(rawPixel(drawn, x, y), rawPixel(expected, x, y), 2);
        EXPECT_EQ(differing, 0) << c.f << " / " << c.tintAlpha << " / " << c.size << " + " << c.margin << " at "
                                << c.h;
    }
}

// Side images are copied whole only when every pixel of them is opaque: a
// clear part of one lets the frame show, while a fully opaque one beside it
// is copied, through the dissolve as well.
TEST(LFrameLayer, SideImagesKeepTheirClearParts)
{
    const QString dir = solidPicture("half-base", Qt::black, 1, 1).section('/', 0, -2);
    const QString half = dir + "/half-clear.png";
    QImage picture(200, 350, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter(&picture).fillRect(QRect(100, 0, 100, 350), Qt::red);
    ASSERT_TRUE(picture.save(half));
    Renderer renderer{MediaClock::system(), showLayers()};
    GraphicsState s = lframeOn();
    s.edit<MediaGraphics>().l.tint = RGBA{0.2, 0.4, 0.6, 1};
    s.edit<MediaGraphics>().l.sideImages = {half, solidPicture("green", Qt::green, 200, 350)};
    s.edit<MediaGraphics>().l.sideSeconds = 6;
    const QRectF side = LFrameLayout::of(s.part<MediaGraphics>().l, 1920, 1080, 1).side;
    const QRectF fitted = Renderer::aspectFit(QSize(200, 350), side);
    const QPoint clear = fitted.center().toPoint() - QPoint(int(fitted.width() / 4), 0);
    const QPoint red = fitted.center().toPoint() + QPoint(int(fitted.width() / 4), 0);
    const QImage resting = renderFrame(renderer, s, 1920, 1080, 1);
    EXPECT_TRUE(near(rawPixel(resting, clear.x(), clear.y()), premultiplied(s.part<MediaGraphics>().l.tint)));
    EXPECT_EQ(rawPixel(resting, red.x(), red.y()), opaqueRgb(255, 0, 0));
    // Half way through the dissolve into the green one.
    const QImage mixing = renderFrame(renderer, s, 1920, 1080, 6 - 0.35);
    EXPECT_TRUE(near(rawPixel(mixing, clear.x(), clear.y()), qRgba(25, 179, 76, 255), 2));
    EXPECT_TRUE(near(rawPixel(mixing, red.x(), red.y()), qRgba(77, 153, 38, 255), 2));
}

TEST(LFrameLayer, BottomImageWinsOverTextAndAMissingOneGivesWay)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    GraphicsState s = lframeOn();
    s.edit<SportsState>().match = std::make_shared<const Match>();
    s.edit<MediaGraphics>().l.bottomText = QStringLiteral("patrocínio oficial");
    const QRectF bottom = LFrameLayout::of(s.part<MediaGraphics>().l, 1920, 1080, 1).bottom;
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

    s.edit<MediaGraphics>().l.bottomImagePath = solidPicture("blue", Qt::blue, 400, 50);
    const QImage image = renderFrame(renderer, s, 1920, 1080);
    EXPECT_TRUE(whiteIn(image).isNull());
    EXPECT_EQ(rawPixel(image, int(bottom.center().x()), int(bottom.center().y())), opaqueRgb(0, 0, 255));

    s.edit<MediaGraphics>().l.bottomImagePath = QStringLiteral("/nonexistent/bottom.png");
    EXPECT_FALSE(whiteIn(renderFrame(renderer, s, 1920, 1080)).isNull());
}

// Its images, as its line, keep inside the safe area and clear of the
// crawl's band, at the top or at the bottom, in 16:9 and 9:16.
TEST(LFrameLayer, ImagesKeepInsideTheSafeAreaClearOfTheCrawl)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    const QString red = solidPicture("side-red", Qt::red, 300, 600);
    const QString blue = solidPicture("bottom-blue", Qt::blue, 1600, 200);
    for (QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(1080, 1920)})
        for (bool top : {false, true}) {
            GraphicsState s = lframeOn();
            s.edit<MediaGraphics>().l.sideImages = {red};
            s.edit<MediaGraphics>().l.bottomImagePath = blue;
            s.crawl = held(1);
            s.crawlText = QStringLiteral("Letreiro");
            s.global.crawlAtTop = top;
            const QImage frame = renderFrame(renderer, s, size.width(), size.height());
            QRect side, bottom;
            for (int y = 0; y < frame.height(); ++y)
                for (int x = 0; x < frame.width(); ++x) {
                    const QRgb pixel = rawPixel(frame, x, y);
                    side |= pixel == opaqueRgb(255, 0, 0) ? QRect(x, y, 1, 1) : QRect();
                    bottom |= pixel == opaqueRgb(0, 0, 255) ? QRect(x, y, 1, 1) : QRect();
                }
            const QRectF safe = safeArea(s, size.width(), size.height(), 0).adjusted(-1, -1, 1, 1);
            const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height())
                + (top ? ", crawl at the top" : ", crawl at the bottom");
            ASSERT_FALSE(side.isNull() || bottom.isNull()) << at;
            EXPECT_TRUE(safe.contains(QRectF(side))) << at << ": side image from " << side.y() << " to " << side.bottom();
            EXPECT_TRUE(safe.contains(QRectF(bottom)))
                << at << ": bottom image from " << bottom.y() << " to " << bottom.bottom();
        }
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

// ---- the media picture ---------------------------------------------------

TEST(MediaPictureLayer, FullScreenPillarboxesOnBlackAtItsFade)
{
    // 4:3 in 16:9: 1440 wide from x 240, black bars either side, all at the
    // fade; pictures with and without alpha (video frames may come without).
    for (QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        SCOPED_TRACE(int(format));
        Renderer renderer{MediaClock::system(), showLayers()};
        FixedPicture source(solidImage(Qt::red, 400, 300).convertToFormat(format));
        renderer.setMediaSource(&source);
        GraphicsState s;
        for (double f : {0.5, 1.0}) {
            s.edit<MediaGraphics>().fade = held(f);
            const QImage frame = renderFrame(renderer, s, 1920, 1080);
            const int a = f < 1 ? 128 : 255;
            EXPECT_TRUE(near(rawPixel(frame, 100, 540), qRgba(0, 0, 0, a), 1));
            EXPECT_TRUE(near(rawPixel(frame, 239, 540), qRgba(0, 0, 0, a), 1));
            EXPECT_TRUE(near(rawPixel(frame, 1850, 540), qRgba(0, 0, 0, a), 1));
            EXPECT_EQ(boxOf(frame, [](QRgb px) { return qRed(px) > 120; }), QRect(240, 0, 1440, 1080)) << f;
        }
        // Bars that end inside a pixel: black there too, under the picture's edge.
        s.edit<MediaGraphics>().fade = held(1);
        const QImage odd = renderFrame(renderer, s, 1001, 563);
        for (int y : {0, 281, 562})
            EXPECT_EQ(qAlpha(rawPixel(odd, 125, y)), 255) << y;
    }
}

TEST(MediaPictureLayer, BlackShowsOnlyThroughClearPixels)
{
    // A picture with an alpha channel it does not use is drawn as one
    // without; a picture made from it with a clear hole shows black there.
    Renderer renderer{MediaClock::system(), showLayers()};
    GraphicsState s;
    s.edit<MediaGraphics>().fade = held(1);
    const QImage solid = solidImage(Qt::red, 640, 360);
    FixedPicture opaque(solid);
    FixedPicture plain(solid.convertToFormat(QImage::Format_RGB32));
    renderer.setMediaSource(&plain);
    const QImage expected = renderFrame(renderer, s, 1280, 720);
    renderer.setMediaSource(&opaque);
    EXPECT_EQ(renderFrame(renderer, s, 1280, 720), expected);

    QImage holed = solid;
    for (int y = 100; y < 110; ++y)
        for (int x = 200; x < 210; ++x)
            holed.setPixel(x, y, 0);
    FixedPicture withHole(holed);
    renderer.setMediaSource(&withHole);
    const QImage frame = renderFrame(renderer, s, 1280, 720);
    EXPECT_EQ(rawPixel(frame, 410, 210), opaqueRgb(0, 0, 0));
    EXPECT_EQ(rawPixel(frame, 300, 300), opaqueRgb(255, 0, 0));
}

TEST(MediaPictureLayer, NothingWithoutAPictureAndTheFadeThreshold)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    FixedPicture source(solidImage(Qt::red, 400, 300));
    GraphicsState s;
    s.edit<MediaGraphics>().fade = held(0.5);
    EXPECT_TRUE(isTransparent(renderFrame(renderer, s, 192, 108))) << "no source: nothing, not even black";
    renderer.setMediaSource(&source);
    // The picture at 0.5 over its black at 0.5.
    EXPECT_TRUE(near(rawPixel(renderFrame(renderer, s, 192, 108), 96, 54), qRgba(128, 0, 0, 191), 1));

    s.edit<MediaGraphics>().fade = held(0.001);
    EXPECT_TRUE(isTransparent(renderFrame(renderer, s, 192, 108)));
    s.edit<MediaGraphics>().fade = held(0.004);
    EXPECT_EQ(maxAlpha(renderFrame(renderer, s, 192, 108)), 1);
    // "border" belongs to the window: full screen draws no card.
    s.edit<MediaGraphics>().fade = held(1);
    s.edit<MediaGraphics>().border = true;
    EXPECT_EQ(rawPixel(renderFrame(renderer, s, 192, 108), 5, 5), opaqueRgb(0, 0, 0));

    // A see-through picture shows over the black, not over what lies below.
    FixedPicture halfRed(solidImage(QColor(255, 0, 0, 128), 160, 90));
    renderer.setMediaSource(&halfRed);
    const QRgb overBlack = rawPixel(renderFrame(renderer, s, 192, 108), 96, 54);
    EXPECT_TRUE(near(overBlack, opaqueRgb(128, 0, 0), 1)) << std::hex << overBlack;

    FixedPicture nothing{QImage()};
    renderer.setMediaSource(&nothing);
    EXPECT_TRUE(isTransparent(renderFrame(renderer, s, 192, 108))) << "no picture yet: nothing, not even black";
}

TEST(MediaPictureLayer, WindowSitsInItsCardAndZoomsWithTheFade)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    FixedPicture source(solidImage(Qt::red, 160, 90));
    renderer.setMediaSource(&source);
    GraphicsState s;
    s.edit<MediaGraphics>().fade = held(1);
    s.edit<MediaGraphics>().layout = MediaLayout::window;
    s.edit<MediaGraphics>().window = Placement{0.5, 0.5, 0.5};
    s.edit<MediaGraphics>().border = true;
    const QImage full = renderFrame(renderer, s, 1920, 1080);
    EXPECT_EQ(boxOf(full, isRed), QRect(480, 270, 960, 540));
    // The card's band shows 10 px round the picture (470 to 1450), then its shadow.
    for (int x : {472, 478, 1442, 1448}) {
        EXPECT_FALSE(isRed(rawPixel(full, x, 540))) << x;
        EXPECT_GT(qAlpha(rawPixel(full, x, 540)), 150) << x;
    }
    EXPECT_LT(qAlpha(rawPixel(full, 466, 300)), 130) << "outside the card only its soft shadow";

    // Half way the window is 98.75 % of its size about its centre.
    s.edit<MediaGraphics>().fade = held(0.5);
    s.edit<MediaGraphics>().border = false;
    EXPECT_DOUBLE_EQ(mediaWindowZoom(0.5), 0.9875);
    const QImage half = renderFrame(renderer, s, 1920, 1080);
    const QRect zoomed = boxOf(half, [](QRgb px) { return qRed(px) > 120 && qGreen(px) < 5 && qAlpha(px) > 120; });
    EXPECT_NEAR(zoomed.width(), 960 * 0.9875, 2);
    EXPECT_NEAR(zoomed.center().x(), 960, 1);
    EXPECT_NEAR(zoomed.height(), 540 * 0.9875, 2);

    // Portrait output: 16:9 from the width.
    EXPECT_EQ(mediaWindowRect(Placement{0.5, 0.5, 0.5}, 1080, 1920), QRectF(270, 960 - 151.875, 540, 303.75));
}

// ---- the sponsor box -------------------------------------------------------

namespace {

GraphicsState sponsorsOn(QStringList logos, SponsorStyle style, double f = 1)
{
    GraphicsState s;
    s.edit<MediaGraphics>().sponsors = held(f);
    s.edit<MediaGraphics>().sponsorPaths = std::move(logos);
    s.edit<MediaGraphics>().sponsorStyle = style;
    s.edit<MediaGraphics>().sponsorPlacement = Placement{0.5, 0.5, 1};
    return s;
}

} // namespace

TEST(SponsorLayer, BoxAndLogoAreaAtBothSizes)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    // A logo of the box's own shape fills it in the clean style.
    GraphicsState clean = sponsorsOn({solidPicture("red-box", Qt::red, 330, 150)}, SponsorStyle::clean);
    EXPECT_EQ(boxOf(renderFrame(renderer, clean, 1920, 1080), isRed), QRect(795, 465, 330, 150));
    EXPECT_EQ(boxOf(renderFrame(renderer, clean, 1280, 720), isRed), QRect(530, 310, 220, 100));

    // The glass logo area: inset, and lower under a label.
    struct Case {
        QString label;
        int w, h;
        QRect expected;
    };
    const Case cases[] = {
        {QString(), 294, 118, QRect(960 - 147, 540 - 59, 294, 118)},
        {QStringLiteral("patrocínio"), 294, 96, QRect(960 - 147, 540 - 35, 294, 96)},
    };
    for (const Case &c : cases) {
        GraphicsState glass =
            sponsorsOn({solidPicture(QStringLiteral("red-%1x%2").arg(c.w).arg(c.h), Qt::red, c.w, c.h)},
                       SponsorStyle::glass);
        glass.edit<MediaGraphics>().sponsorLabel = c.label;
        EXPECT_EQ(SponsorBox::of(glass.part<MediaGraphics>(), 1).logos, QRectF(c.expected).translated(-960, -540));
        EXPECT_EQ(boxOf(renderFrame(renderer, glass, 1920, 1080), isRed), c.expected) << c.label.toStdString();
    }
}

TEST(SponsorLayer, PopsInWithAnOvershoot)
{
    struct Case {
        double f, pop;
    };
    for (const Case &c : {Case{0, 0}, Case{0.1, 0.409}, Case{0.5, 1.0877}, Case{1, 1}, Case{1.5, 1}})
        EXPECT_NEAR(SponsorBox::pop(c.f), c.pop, 5e-4) << c.f;

    Renderer renderer{MediaClock::system(), showLayers()};
    GraphicsState s = sponsorsOn({solidPicture("red-box", Qt::red, 330, 150)}, SponsorStyle::clean, 0.5);
    const QRect swollen = boxOf(renderFrame(renderer, s, 1920, 1080), isRed);
    EXPECT_NEAR(swollen.width(), 330 * 1.0877, 2);
    EXPECT_NEAR(swollen.center().y(), 540, 1);
    s.edit<MediaGraphics>().sponsors = held(0.1);
    const QImage small = renderFrame(renderer, s, 1920, 1080);
    // The logo at 0.2 over its own shadow at 0.5 x 0.2.
    EXPECT_NEAR(qAlpha(rawPixel(small, 960, 540)), (1 - 0.8 * 0.9) * 255, 3);
    EXPECT_NEAR(boxOf(small, [](QRgb px) { return qAlpha(px) > 40 && qRed(px) > 40; }).width(), 330 * 0.409, 3);

    // On glass the card and its logo swell together about the box's centre.
    GraphicsState glass = sponsorsOn({solidPicture("red-294x118", Qt::red, 294, 118)}, SponsorStyle::glass, 0.5);
    glass.edit<MediaGraphics>().sponsorLabel.clear();
    const QImage popped = renderFrame(renderer, glass, 1920, 1080);
    const QRect logo = boxOf(popped, isRed);
    EXPECT_NEAR(logo.width(), 294 * 1.0877, 2);
    EXPECT_NEAR(logo.height(), 118 * 1.0877, 2);
    EXPECT_NEAR(logo.center().x(), 960, 1);
    EXPECT_NEAR(logo.center().y(), 540, 1);
    const QRect shown = paintedBox(popped, 100);
    glass.edit<MediaGraphics>().sponsors = held(1);
    EXPECT_NEAR(shown.width(), paintedBox(renderFrame(renderer, glass, 1920, 1080), 100).width() * 1.0877, 3);
    EXPECT_NEAR(shown.center().x(), 960, 1);

    // The label swells with them about the same centre, though it is drawn
    // from one picture for the whole pop.
    GraphicsState labelled = sponsorsOn({solidPicture("red-294x118", Qt::red, 294, 118)}, SponsorStyle::glass);
    const RGBA accent = labelled.part<SportsState>().match->theme.accentColor;
    auto isLabel = [&](QRgb px) { return near(px, premultiplied(accent), 40); };
    const QRect settled = boxOf(renderFrame(renderer, labelled, 1920, 1080), isLabel);
    ASSERT_FALSE(settled.isEmpty());
    labelled.edit<MediaGraphics>().sponsors = held(0.5);
    const QRect swollenLabel = boxOf(renderFrame(renderer, labelled, 1920, 1080), isLabel);
    EXPECT_NEAR(swollenLabel.width(), settled.width() * 1.0877, 3);
    EXPECT_NEAR(swollenLabel.center().x(), settled.center().x(), 2);
    EXPECT_NEAR(swollenLabel.center().y() - 540, (settled.center().y() - 540) * 1.0877, 2);
}

TEST(SponsorLayer, LogosDissolveAtTheirPeriod)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    GraphicsState s = sponsorsOn({solidPicture("red-box", Qt::red, 330, 150), solidPicture("blue-box", Qt::blue, 330, 150)},
                                 SponsorStyle::clean);
    s.edit<MediaGraphics>().sponsorSeconds = 6;
    s.edit<MediaGraphics>().sponsorStart = 100;
    struct Case {
        double at;
        QRgb centre;
    };
    const Case cases[] = {
        {100, opaqueRgb(255, 0, 0)},
        {105.3, opaqueRgb(255, 0, 0)},           // alone for 5.3 s
        // Red at 0.5, then blue at 0.5, over their shadow at 0.5 x 0.75.
        {105.65, qRgba(64, 0, 128, 215)},
        {106, opaqueRgb(0, 0, 255)},
        {111.65, qRgba(128, 0, 64, 215)},        // the last back into the first
    };
    for (const Case &c : cases) {
        const QRgb px = rawPixel(renderFrame(renderer, s, 960, 540, c.at), 480, 270);
        EXPECT_TRUE(near(px, c.centre, 2)) << c.at << " " << std::hex << px;
    }
    // No period: the first logo alone, and drawing goes on.
    for (double period : {0.0, -1.0, notANumber}) {
        s.edit<MediaGraphics>().sponsorSeconds = period;
        EXPECT_EQ(rawPixel(renderFrame(renderer, s, 960, 540, 1e6), 480, 270), opaqueRgb(255, 0, 0)) << period;
    }
}

TEST(SponsorLayer, ANewLogoIsReadyBeforeItsTurn)
{
    // On a live output pictures are decoded in the background and drawn as
    // absent until ready: the next logo is asked for while the one before
    // shows, so it never blinks in late.
    Renderer renderer{MediaClock::system(), showLayers()};
    Renderer::DecodeInBackground live;
    GraphicsState s = sponsorsOn({solidPicture("red-next", Qt::red, 330, 150), solidPicture("blue-next", Qt::blue, 330, 150)},
                                 SponsorStyle::clean);
    s.edit<MediaGraphics>().sponsorSeconds = 6;
    renderFrame(renderer, s, 1920, 1080, 1);
    renderer.waitForDecodes();
    const QRgb px = rawPixel(renderFrame(renderer, s, 1920, 1080, 5.65), 960, 540);
    EXPECT_TRUE(near(px, qRgba(64, 0, 128, 215), 2)) << std::hex << px;
}

TEST(SponsorLayer, NothingWithoutLogosAndTheCardStaysWithoutItsFile)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    GraphicsState s = sponsorsOn({}, SponsorStyle::glass);
    s.edit<SportsState>().match = std::make_shared<const Match>();
    EXPECT_TRUE(isTransparent(renderFrame(renderer, s, 960, 540))) << "no card, no label";
    s.edit<MediaGraphics>().sponsorPaths = {QStringLiteral("/nonexistent/logo.png")};
    const QImage missing = renderFrame(renderer, s, 1920, 1080);
    EXPECT_GT(qAlpha(rawPixel(missing, 960, 540)), 100) << "the card";
    // The label in the theme's accent, 22 px below the box top.
    const RGBA accent = s.part<SportsState>().match->theme.accentColor;
    const QRect label = boxOf(missing, [&](QRgb px) { return near(px, premultiplied(accent), 40); });
    ASSERT_FALSE(label.isNull());
    EXPECT_NEAR(label.center().y(), 540 - 75 + 22, 6);
    EXPECT_NEAR(label.center().x(), 960, 3);
}

TEST(SponsorLayer, OneCardPictureForAWholePopIn)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    GraphicsState s = sponsorsOn({solidPicture("red-box", Qt::red, 330, 150)}, SponsorStyle::glass);
    s.edit<MediaGraphics>().sponsorLabel.clear();
    s.edit<MediaGraphics>().sponsorPlacement.scale = 0.8;
    s.edit<MediaGraphics>().sponsors = Fade{};
    s.edit<MediaGraphics>().sponsors.go(1, 10, 1);
    Renderer::layerCache().clear();
    const quint64 before = Renderer::glassRenders();
    QImage frame(960, 540, QImage::Format_ARGB32_Premultiplied);
    for (double t = 10; t <= 11.5; t += 1 / 30.0) {
        frame.fill(Qt::transparent);
        renderer.draw(frame, s, t);
    }
    EXPECT_EQ(Renderer::glassRenders() - before, 1u);
}

// ---- the break countdown ---------------------------------------------------

TEST(BreakCountdownLayer, TimeRoundsUpAndVanishesAtTheEnd)
{
    struct Case {
        double left;
        const char *text;
    };
    for (const Case &c : {Case{154.2, "2:35"}, Case{0.4, "0:01"}, Case{2.1, "0:03"}, Case{60, "1:00"},
                          Case{4500, "75:00"}})
        EXPECT_EQ(adCountdownText(c.left), QString::fromLatin1(c.text)) << c.left;

    Renderer renderer{MediaClock::system(), showLayers()};
    GraphicsState s;
    s.edit<MediaGraphics>().fade = held(1);
    s.edit<MediaGraphics>().countdownOn = true;
    s.edit<MediaGraphics>().countdownEnd = 200;
    EXPECT_FALSE(isTransparent(renderFrame(renderer, s, 480, 270, 199.9)));
    EXPECT_TRUE(isTransparent(renderFrame(renderer, s, 480, 270, 200)));
    EXPECT_TRUE(isTransparent(renderFrame(renderer, s, 480, 270, 250)));
    s.edit<MediaGraphics>().fade = held(0.005);
    EXPECT_TRUE(isTransparent(renderFrame(renderer, s, 480, 270, 100)));
    s.edit<MediaGraphics>().fade = held(1);
    s.edit<MediaGraphics>().countdownOn = false;
    EXPECT_TRUE(isTransparent(renderFrame(renderer, s, 480, 270, 100)));
}

TEST(BreakCountdownLayer, BoxSitsInTheSafeCornerWithItsColours)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    GraphicsState s;
    s.global.margin = 0.05;
    s.edit<MediaGraphics>().fade = held(1);
    s.edit<MediaGraphics>().countdownOn = true;
    s.edit<MediaGraphics>().countdownEnd = 300;
    Match match;
    match.theme.panelColor = RGBA{0.1, 0.1, 0.3, 1};
    match.theme.accentColor = RGBA{1, 0.8, 0, 1};
    match.theme.textColor = RGBA{0, 1, 0, 1};
    s.edit<SportsState>().match = std::make_shared<const Match>(match);
    const QRectF box = adCountdownBox(renderer, s, 1920, 1080, 1);
    EXPECT_DOUBLE_EQ(box.right(), 1824);
    EXPECT_DOUBLE_EQ(box.bottom(), 1026);
    EXPECT_DOUBLE_EQ(box.top(), 962);

    const QImage frame = renderFrame(renderer, s, 1920, 1080, 100);
    const QRect card = paintedBox(frame, 200);
    EXPECT_EQ(card.right(), 1823);
    EXPECT_EQ(card.bottom(), 1025);
    EXPECT_EQ(card.top(), 962);
    EXPECT_NEAR(card.left(), box.left(), 1);
    // The label in the accent at the left, the time in the text colour at the right.
    const QRect label = boxOf(frame, [](QRgb px) { return qRed(px) > 230 && qGreen(px) > 170 && qGreen(px) < 230; });
    const QRect time = boxOf(frame, [](QRgb px) { return qGreen(px) > 230 && qRed(px) < 60; });
    ASSERT_FALSE(label.isNull());
    ASSERT_FALSE(time.isNull());
    EXPECT_NEAR(label.left(), box.left() + 24, 6);
    EXPECT_NEAR(time.right(), box.right() - 24, 3);
    EXPECT_LT(label.right(), time.left());

    // The box keeps its size while the seconds tick, so one card serves the break.
    Renderer::layerCache().clear();
    const quint64 before = Renderer::glassRenders();
    for (double t = 100; t < 110; t += 0.5)
        renderFrame(renderer, s, 480, 270, t);
    EXPECT_EQ(Renderer::glassRenders() - before, 1u);

    // No label: the time alone in a box 70 px plus its slot wide.
    s.edit<MediaGraphics>().countdownText.clear();
    const double slot = box.width() - 70 - textWidth(renderer, QStringLiteral("VOLTAMOS EM"), match.theme.boldFont, 24);
    EXPECT_NEAR(adCountdownBox(renderer, s, 1920, 1080, 1).width(), 70 + slot, 1e-9);
}

// ---- whole frames from a saved show ----------------------------------------

namespace {

SavedState mediaShow(MediaLayout layout = MediaLayout::window)
{
    MediaSettings m;
    m.lframe.sideImages = {barsPicture("side", 300, 600)};
    m.lframe.bottomText = QStringLiteral("Promoção de verão na loja do centro");
    m.sponsors = {barsPicture("logo", 300, 120)};
    m.sponsorPlacement = Placement{0.87, 0.13, 1};
    m.layout = layout;
    m.window = Placement{0.5, 0.45, 0.55};
    SavedState saved;
    saved.media = m.toJson();
    return saved;
}

} // namespace

TEST(MediaLayersGolden, ProgrammeWithTheLFrameAndSponsorsAndABreak)
{
    const QString picture = barsPicture("programme", 1280, 720);
    const QString folder = freshFolder("media-golden");
    struct Scene {
        const char *name;
        MediaLayout layout;
        QStringList arguments;
    };
    const Scene scenes[] = {
        {"lframe-sponsors", MediaLayout::fullscreen, {"--media", picture, "--lframe", "--sponsors"}},
        {"window-break", MediaLayout::window, {"--media", picture, "--break", "154.2"}},
    };
    Renderer renderer{MediaClock::system(), showLayers()};
    for (const Scene &scene : scenes)
        for (const char *size : {"1920x1080", "1280x720"}) {
            const QString file = folder + "/" + scene.name + ".json";
            {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(mediaShow(scene.layout).encodeCompact());
            }
            QString error;
            auto request = stillRequest(QStringList{"--saved", file, "--size", size, "--time", "10", "-o", "x.png"}
                                            + scene.arguments,
                                        &error);
            ASSERT_TRUE(request) << error.toStdString();
            compareWithGolden(renderStill(renderer, *request), "media",
                              QStringLiteral("%1-%2").arg(scene.name, QString(size).section('x', 1) + "p"));
        }
}

TEST(MediaLayersGolden, CommandLineTakesTheMediaLayers)
{
    const QString file = freshFolder("media-cli") + "/estado.json";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(mediaShow().encodeCompact());
    }
    QString error;
    auto request = stillRequest({"--saved", file, "--lframe", "--sponsors", "--break", "30", "--time", "5", "-o",
                                 "x.png"},
                                &error);
    ASSERT_TRUE(request) << error.toStdString();
    const MediaGraphics &g = request->state.part<MediaGraphics>();
    EXPECT_EQ(g.lframe.value(5), 1);
    EXPECT_EQ(g.sponsors.value(5), 1);
    EXPECT_DOUBLE_EQ(g.sponsorStart, 0) << "from the first logo";
    EXPECT_TRUE(g.countdownOn);
    EXPECT_DOUBLE_EQ(g.countdownEnd, 35) << "30 s left at the picture's moment";
    EXPECT_EQ(g.fade.value(5), 1);
    EXPECT_EQ(g.l.bottomText, QStringLiteral("Promoção de verão na loja do centro"));
    EXPECT_EQ(g.layout, MediaLayout::window);

    const QStringList bad[] = {
        {"--saved", file, "--break", "logo", "-o", "x.png"},
        {"--saved", file, "--media"},
        {"--state", file, "--lframe", "-o", "x.png"},
    };
    for (const QStringList &args : bad) {
        error.clear();
        EXPECT_FALSE(stillRequest(args, &error)) << args.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}
