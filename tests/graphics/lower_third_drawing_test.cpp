/*
 * Checks how the lower third is laid out, painted and animated, by comparing real renders and the
 * computed scene with numbers worked out by hand. The fixture builds a GraphicsState with two
 * sample texts and computes the expected block rectangle from text widths measured by the same
 * renderer that draws the frames. Two helpers then compare painted pixels with rectangles and
 * colours. The tests go from still layouts through missing or overlong texts to motion, logo and
 * shadow, and one table test checks the motion function without rendering. Most expected positions
 * are for a 1920 x 1080 frame and the default style, so a changed default measure breaks many of
 * them at once.
 */
#include "drawing_support.h"
#include "graphics/show/ShowLayers.h"
#include "support/TestSupport.h"

#include "graphics/renderer/LowerThirdDrawing.h"
#include "graphics/renderer/TextBoxes.h"
#include "graphics/renderer/TextLines.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::test;

namespace {

constexpr int W = 1920;
constexpr int H = 1080;

// Googletest builds a new fixture for each TEST_F, so no renderer state passes from one test to
// the next.
class LowerThirdDrawing : public ::testing::Test {
protected:
    // V is the progress of the appearance: 0 draws nothing and 1 is the finished block. Colours,
    // fonts and measures stay at the style's defaults, which the literal numbers in the tests rely
    // on.
    GraphicsState stateWith(LTTemplate layout, LTAnimation motion = LTAnimation::wipe, double V = 1)
    {
        GraphicsState s;
        s.lower = held(V);
        s.lowerTitle = QStringLiteral("Ana Souza");
        s.lowerSubtitle = QStringLiteral("Produtora executiva");
        s.lowerStyle.template_ = layout;
        s.lowerStyle.motion = motion;
        return s;
    }
    // Measures the whole, uncut title, so it only matches the drawing while the text fits. k
    // scales the font size for frames that are not 1080 high.
    double titleWidth(const GraphicsState &s, double k = 1)
    {
        return textWidth(renderer, s.lowerTitle, s.lowerStyle.titleFont, k * s.lowerStyle.titleSize);
    }
    double subtitleWidth(const GraphicsState &s, double k = 1)
    {
        return textWidth(renderer, s.lowerSubtitle, s.lowerStyle.subtitleFont, k * s.lowerStyle.subtitleSize);
    }

    // The motion rectangle of each layout with the default measures, worked
    // out from the layout rules, on a 16:9 frame of height 1080 k.
    QRectF expectedR(const GraphicsState &s, double k = 1)
    {
        const double tW = titleWidth(s, k), sW = subtitleWidth(s, k);
        // The block's bottom edge is the fixed one: 785.6 + 121.6 = 907.2. The bar height is the
        // title band of 73.6 plus the subtitle band of 48.
        const double left = 144 * k, top = 785.6 * k, barH = 121.6 * k, acc = 12 * k, pad = 30 * k;
        const double minW = 360 * k;
        switch (s.lowerStyle.template_) {
        case LTTemplate::classic:
            // The accent stands beside the bars, so its 12 is added after the widest bar is
            // chosen; the minimum of 360 applies to the title bar without the accent.
            return QRectF(left, top, acc + std::max(std::max(tW + 2 * pad, minW), sW + 2 * pad), barH);
        case LTTemplate::box: return QRectF(left, top, std::max(std::max(tW, sW) + 2 * pad, minW), barH + acc);
        case LTTemplate::minimal: return QRectF(left, top, std::max(tW, sW) + pad + acc, barH);
        // The accent strip lies on top of the band, so the rectangle starts at 785.6 - 12 = 773.6
        // and spans the full frame width.
        case LTTemplate::band: return QRectF(0, top - acc, 1920 * k, barH + acc);
        case LTTemplate::tags:
            // The subtitle tag is indented by 26 and sits 4 below the title tag: 73.6 + 4 + 48 =
            // 125.6, which is the bar height plus 4.
            return QRectF(left, top, std::max(tW + 2 * pad, 26 * k + sW + 2 * pad), barH + 4 * k);
        }
        return {};
    }

    // Used both to measure the expected widths and to draw, so the expectations follow whatever
    // fonts the machine has.
    Renderer renderer{MediaClock::system(), showLayers()};
};

// The painted pixels cover exactly the rectangle (partly covered edge pixels included).
void expectCovers(const QImage &image, const QRectF &r, double tolerance, const char *what)
{
    // QRect::right() and bottom() name the last pixel inside, hence the + 1 below. Edges round
    // outwards: a block from 785.6 to 907.2 must paint rows 785 to 907, giving 785 and 908.
    const QRect box = paintedBox(image);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_FALSE(box.isNull()) << what;
    EXPECT_NEAR(box.left(), std::floor(r.left()), tolerance) << what;
    EXPECT_NEAR(box.top(), std::floor(r.top()), tolerance) << what;
    EXPECT_NEAR(box.right() + 1, std::ceil(r.right()), tolerance) << what;
    EXPECT_NEAR(box.bottom() + 1, std::ceil(r.bottom()), tolerance) << what;
}

// One solid bar or accent, with the unpremultiplied colour it should show at full opacity.
struct Element {
    QRectF rect;
    RGBA color;
};

// A solid element: its colour inside near its right end (clear of the
// texts), and not that colour just beyond its right edge.
void expectElement(const QImage &image, const Element &e, const char *what)
{
    // For the classic accent, 144 to 156 wide and 785.6 to 907.2 high, this samples (153, 846),
    // and the outside check samples x = 158. In a bar, 3 pixels from the end is well within the 30
    // of padding after the text.
    const QPoint inside(int(std::floor(e.rect.right() - 3)), int(std::floor(e.rect.center().y())));
    EXPECT_TRUE(near(rawPixel(image, inside.x(), inside.y()), premultiplied(e.color)))
        << what << " at " << inside.x() << "," << inside.y() << ": " << std::hex
        << rawPixel(image, inside.x(), inside.y());
    const int outside = int(std::ceil(e.rect.right() + 2));
    // An element that reaches the frame's edge, such as the band at 1920, has no pixel beyond it
    // to compare.
    if (outside < image.width()) {
        EXPECT_FALSE(near(rawPixel(image, outside, inside.y()), premultiplied(e.color))) << what;
    }
}

} // namespace

TEST_F(LowerThirdDrawing, DefaultStyleMeasures)
{
    GraphicsState s = stateWith(LTTemplate::classic);
    LowerThirdScene scene = lowerThirdScene(renderer, s, W, H, 0);
    ASSERT_TRUE(scene.visible);
    EXPECT_NEAR(scene.tHraw, 73.6, 1e-9);
    EXPECT_NEAR(scene.sHraw, 48, 1e-9);
    EXPECT_NEAR(scene.barH, 121.6, 1e-9);
    EXPECT_NEAR(scene.topY, 785.6, 1e-9);
    // textX is the left edge of the whole block and not of the letters: the accent in body[0]
    // starts at the same 144.
    EXPECT_NEAR(scene.textX, 144, 1e-9);
    // Must stay fatal, because the next lines index into body. The accent comes first and the
    // title bar second.
    ASSERT_GE(scene.body.size(), 3u);
    EXPECT_EQ(scene.body[0].rect, QRectF(144, 785.6, 12, 121.6));
    EXPECT_DOUBLE_EQ(scene.body[1].rect.left(), 156);
    EXPECT_GE(scene.body[1].rect.width(), 360);

    // Every size two thirds on 1280 x 720.
    scene = lowerThirdScene(renderer, s, 1280, 720, 0);
    // 785.6 * 2 / 3 = 523.7333; the looser tolerance allows for the rounded literal.
    EXPECT_NEAR(scene.topY, 523.7333, 1e-3);
    EXPECT_NEAR(scene.barH, 121.6 * 2 / 3, 1e-9);
    EXPECT_NEAR(scene.textX, 96, 1e-9);
}

TEST_F(LowerThirdDrawing, EachLayoutDrawsItsBarsAndAccents)
{
    // Repeats the default style's colours, since stateWith does not set any. A change to those
    // defaults has to be made here too.
    const RGBA bar{0.04, 0.12, 0.3, 0.94}, accent{0.96, 0.55, 0.06, 1}, subBar{0.97, 0.97, 0.97, 0.96};
    for (LTTemplate layout : {LTTemplate::classic, LTTemplate::box, LTTemplate::minimal, LTTemplate::band,
                              LTTemplate::tags}) {
        const GraphicsState s = stateWith(layout);
        // Indexes the name table by the enum's value, so the table must keep the order of the
        // enum.
        const char *name = enumNames<LTTemplate>()[size_t(layout)].second;
        const QImage frame = renderFrame(renderer, s, W, H);
        const double tW = titleWidth(s), sW = subtitleWidth(s);
        std::vector<Element> elements;
        switch (layout) {
        case LTTemplate::classic:
            elements = {{QRectF(144, 785.6, 12, 121.6), accent},
                        {QRectF(156, 785.6, std::max(tW + 60, 360.0), 73.6), bar},
                        {QRectF(156, 859.2, sW + 60, 48), subBar}};
            break;
        case LTTemplate::box: {
            const double BW = std::max(std::max(tW, sW) + 60, 360.0);
            elements = {{QRectF(144, 785.6, BW, 121.6), bar}};
            // The pill under the box (radius 6): its middle.
            EXPECT_TRUE(near(rawPixel(frame, int(144 + BW / 2), 913), premultiplied(accent))) << name;
            // The box ends at 907.2 and the pill fills the 12 below it, to 919.2. Row 913 is
            // therefore in the pill and row 903 still in the box.
            EXPECT_TRUE(near(rawPixel(frame, int(144 + BW / 2), 903), premultiplied(bar))) << name;
            break;
        }
        // This layout has no bar behind its texts, so the accent is the one solid area to sample.
        case LTTemplate::minimal: elements = {{QRectF(144, 785.6, 12, 121.6), accent}}; break;
        case LTTemplate::band:
            elements = {{QRectF(0, 785.6, 1920, 121.6), bar}, {QRectF(0, 773.6, 1920, 12), accent}};
            EXPECT_EQ(alphaAt(frame, 1919, 800), alphaOf(bar)) << name;
            break;
        case LTTemplate::tags:
            // The subtitle tag starts at 144 + 26 = 170 and 785.6 + 73.6 + 4 = 863.2. Row 861 lies
            // wholly in the gap between 859.2 and 863.2, clear of the partly covered edge rows.
            elements = {{QRectF(144, 785.6, 12, 73.6), accent},
                        {QRectF(144, 785.6, tW + 60, 73.6), bar},
                        {QRectF(170, 863.2, sW + 60, 48), subBar}};
            // The gap of 4 between the tags.
            EXPECT_EQ(alphaAt(frame, 200, 861), 0) << name;
            break;
        }
        for (const Element &e : elements)
            expectElement(frame, e, name);
        if (layout == LTTemplate::minimal) {
            // Column 150 runs through the accent. The last argument is the alpha of a fully
            // covered pixel, which lets the span resolve fractions: row 785 is covered by 0.4,
            // giving 785.6.
            const Span column = columnSpan(frame, 150, 255);
            EXPECT_NEAR(column.begin, 785.6, 0.05) << name;
            EXPECT_NEAR(column.end, 907.2, 0.05) << name;
            const QRect box = paintedBox(frame);
            EXPECT_EQ(box.left(), 144) << name;
            // The right edge here is the ink of a letter, which need not fill its measured
            // advance, so a few pixels of slack are needed.
            EXPECT_NEAR(box.right() + 1, expectedR(s).right(), 4) << name;  // the longer text's end
        } else {
            expectCovers(frame, expectedR(s), 0, name);
        }
    }

    // The classic accent's exact edges, from the coverage of its edge pixels.
    const QImage classic = renderFrame(renderer, stateWith(LTTemplate::classic), W, H);
    const Span accentColumn = columnSpan(classic, 150, 255);
    EXPECT_NEAR(accentColumn.begin, 785.6, 0.05);
    EXPECT_NEAR(accentColumn.end, 907.2, 0.05);
    // The accent ends at exactly 156, a whole pixel, so neighbouring columns show pure colours
    // with no blend between them.
    EXPECT_TRUE(near(rawPixel(classic, 155, 820), premultiplied(accent)));
    EXPECT_TRUE(near(rawPixel(classic, 156, 820), premultiplied(bar)));
}

TEST_F(LowerThirdDrawing, SmallerFrameScalesEverySize)
{
    const QImage frame = renderFrame(renderer, stateWith(LTTemplate::classic), 1280, 720);
    const Span accent = columnSpan(frame, 100, 255);
    EXPECT_NEAR(accent.begin, 523.733, 0.05);
    EXPECT_NEAR(accent.end, 604.8, 0.05);
    // At two thirds the accent covers 96 to 104. Ending the scan at 104 keeps the less opaque
    // title bar out of the measured span.
    const Span row = rowSpan(frame, 540, 255, 0, 104);
    EXPECT_NEAR(row.begin, 96, 0.05);
}

TEST_F(LowerThirdDrawing, OneTextAlone)
{
    // Without a title the subtitle bar moves up to the block's top.
    GraphicsState s = stateWith(LTTemplate::classic);
    s.lowerTitle.clear();
    QImage frame = renderFrame(renderer, s, W, H);
    Span accent = columnSpan(frame, 150, 255);
    // The bottom stays at 907.2 and the block shrinks to the subtitle band: 907.2 - 48 = 859.2.
    EXPECT_NEAR(accent.begin, 859.2, 0.05);
    EXPECT_NEAR(accent.end, 907.2, 0.05);
    // x = 158 is just right of the accent and inside the padding, so no letter can cover it.
    EXPECT_TRUE(near(rawPixel(frame, 158, 870), premultiplied(s.lowerStyle.subBarColor)));

    // Without a subtitle the accent is as tall as the title band.
    s = stateWith(LTTemplate::classic);
    s.lowerSubtitle.clear();
    frame = renderFrame(renderer, s, W, H);
    accent = columnSpan(frame, 150, 255);
    EXPECT_NEAR(accent.begin, 907.2 - 73.6, 0.05);
    EXPECT_NEAR(accent.end, 907.2, 0.05);

    // Tags with only a subtitle: the tag 4 below the top, 26 to the right, no accent.
    s = stateWith(LTTemplate::tags);
    s.lowerTitle.clear();
    frame = renderFrame(renderer, s, W, H);
    const QRect box = paintedBox(frame);
    EXPECT_EQ(box.left(), 170);
    // The tag keeps its 4 of gap even with no title above it, so it starts at 863.2 and ends below
    // the usual 907.2.
    EXPECT_EQ(box.top(), 863);  // 907.2 - 48 + 4
    EXPECT_EQ(alphaAt(frame, 160, 880), 0);
    EXPECT_TRUE(near(rawPixel(frame, 172, 885), premultiplied(s.lowerStyle.subBarColor)));
}

TEST_F(LowerThirdDrawing, NothingWithoutTextsOrBelowTheThreshold)
{
    const QString logo = freshFolder("logo-none") + "/logo.png";
    QImage red(40, 40, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // An unreadable logo counts as no logo, so without this check a failed save would let the
    // transparency test pass without testing anything.
    ASSERT_TRUE(red.save(logo));

    GraphicsState s = stateWith(LTTemplate::classic);
    s.lowerTitle.clear();
    s.lowerSubtitle.clear();
    s.lowerStyle.showLogo = true;
    s.lowerStyle.logoPath = logo;
    EXPECT_TRUE(isTransparent(renderFrame(renderer, s, 480, 270)));  // not even the logo

    // Starts from a fresh state, which also drops the logo. The threshold itself, 0.001, still
    // counts as invisible; 0.0011 is the first value tried above it.
    s = stateWith(LTTemplate::classic, LTAnimation::fade, 0.001);
    EXPECT_FALSE(lowerThirdScene(renderer, s, W, H, 0).visible);
    EXPECT_TRUE(isTransparent(renderFrame(renderer, s, 480, 270)));
    s.lower = held(0.0011);
    EXPECT_TRUE(lowerThirdScene(renderer, s, W, H, 0).visible);
}

// A name and a role of 300 characters: in every layout both are cut with
// "…", every bar ends inside the safe area (the band's own bar excepted) and
// the classic title bar is no wider than the room left of that edge.
TEST_F(LowerThirdDrawing, LongTextsAreCutInsideTheSafeArea)
{
    for (LTTemplate layout : {LTTemplate::classic, LTTemplate::box, LTTemplate::minimal, LTTemplate::band,
                              LTTemplate::tags})
        for (const QSize size : {QSize(W, H), QSize(1080, 1920)}) {
            GraphicsState s = stateWith(layout);
            // The repeats give 312 and 333 characters, so left(300) has enough to cut in both
            // texts.
            s.lowerTitle = QStringLiteral("Maria Aparecida Conceição ").repeated(12).left(300);
            s.lowerSubtitle = QStringLiteral("Coordenadora do ministério de louvor ").repeated(9).left(300);
            // The safe area leaves 6% free on each side. Its right edge is 0.94 of the width:
            // 1804.8 on the wide frame and 1015.2 on the upright one.
            const QRectF safe(0.06 * size.width(), 0.06 * size.height(), 0.88 * size.width(), 0.88 * size.height());
            const std::string at = std::to_string(int(layout)) + " at " + std::to_string(size.height()) + "p";
            // Created before the render so that it can record the text lines drawn during it.
            TextBoxLog log;
            const QImage frame = renderFrame(renderer, s, size.width(), size.height());
            const std::vector<TextBox> lines = log.take();
            // Exactly two lines means that each text stayed on one line and was cut instead of
            // wrapped.
            ASSERT_EQ(lines.size(), 2u) << at;
            for (const TextBox &line : lines) {
                EXPECT_TRUE(line.text.endsWith(QStringLiteral("…"))) << at;
                EXPECT_LE(line.box.right(), safe.right() + 1) << at;
            }
            if (layout != LTTemplate::band) {
                EXPECT_LE(paintedBox(frame, 128).right(), safe.right() + 1) << at;
            }
            if (layout == LTTemplate::classic) {
                const LowerThirdScene scene = lowerThirdScene(renderer, s, size.width(), size.height(), 0);
                EXPECT_LE(scene.body[1].rect.right(), safe.right() + 1e-6) << at;
            }
        }
}

TEST_F(LowerThirdDrawing, BoxWithoutAccentHasNoPill)
{
    GraphicsState s = stateWith(LTTemplate::box);
    // expectedR always counts an accent of 12, so the rectangle is written out here: the box keeps
    // its height of 121.6 and nothing is added for a pill.
    s.lowerStyle.accentWidth = 0;
    const LowerThirdScene scene = lowerThirdScene(renderer, s, W, H, 0);
    EXPECT_TRUE(scene.over.empty());
    const double BW = std::max(std::max(titleWidth(s), subtitleWidth(s)) + 60, 360.0);
    EXPECT_EQ(scene.motionRect, QRectF(144, 785.6, BW, 121.6));
    expectCovers(renderFrame(renderer, s, W, H), QRectF(144, 785.6, BW, 121.6), 0, "box");
}

// Each motion at its start, middle and end, for every layout whose painted
// area is its motion rectangle.
TEST_F(LowerThirdDrawing, MotionsAtStartMiddleAndEnd)
{
    // Half size keeps the test quick; the 1, 2, 10 and 20 of the motions stay whole pixels.
    const int w = 960, h = 540;
    const double k = 0.5;
    // Minimal is left out because its right edge depends on the letters, not on a bar.
    for (LTTemplate layout : {LTTemplate::classic, LTTemplate::box, LTTemplate::band, LTTemplate::tags}) {
        for (LTAnimation motion : {LTAnimation::wipe, LTAnimation::slideLeft, LTAnimation::slideUp,
                                   LTAnimation::fade, LTAnimation::pop}) {
            const std::string name = std::string(enumNames<LTTemplate>()[size_t(layout)].second) + "/"
                + enumNames<LTAnimation>()[size_t(motion)].second;
            SCOPED_TRACE(name);
            const QRectF R = expectedR(stateWith(layout, motion), k);

            EXPECT_TRUE(isTransparent(renderFrame(renderer, stateWith(layout, motion, 0), w, h)));

            const QImage end = renderFrame(renderer, stateWith(layout, motion, 1), w, h);
            expectCovers(end, R, 0, "end");
            EXPECT_EQ(maxAlpha(end), 255);

            const QImage middle = renderFrame(renderer, stateWith(layout, motion, 0.5), w, h);
            QRectF expected = R;
            // Fade and pop use the progress itself as opacity. The other motions become opaque
            // sooner: wipe and slideUp at 1.5 times the progress, slideLeft at twice.
            double opacity = 0.5;
            switch (motion) {
            case LTAnimation::wipe:
                opacity = 0.75;
                // The wipe uncovers the block from its left edge and reaches one pixel beyond its
                // share of the width.
                expected.setRight(R.left() + 0.5 * R.width() + 1);
                break;
            case LTAnimation::slideLeft:
                opacity = 1;
                // The block still has half of its width plus 20 to travel. It comes from the left
                // and is clipped at R's left edge, so only the right edge of the painted area
                // moves.
                expected.setRight(R.right() - 0.5 * (R.width() + 20));
                // The half-grown pill is still left of the clip.
                if (layout == LTTemplate::box)
                    expected.setBottom(R.bottom() - 12 * k);
                break;
            case LTAnimation::slideUp:
                opacity = 0.75;
                // The block rises from below by its height plus 10, behind a clip that ends 2
                // under its final bottom. Halfway, the top is still half that distance too low.
                expected.setTop(R.top() + 0.5 * (R.height() + 10));
                expected.setBottom(R.bottom() + 2);
                // The subtitle tag is still below the clip.
                if (layout == LTTemplate::tags)
                    expected.setRight(R.left() + titleWidth(stateWith(layout), k) + 60 * k);
                break;
            case LTAnimation::fade: break;
            case LTAnimation::pop: {
                const QPointF c = R.center();
                // Pop scales about the centre, so all four edges move in evenly; halfway the scale
                // is 0.925.
                expected = QRectF(c.x() - R.width() * 0.925 / 2, c.y() - R.height() * 0.925 / 2,
                                  R.width() * 0.925, R.height() * 0.925);
                break;
            }
            }
            // Moving edges fall between pixels, so one pixel of tolerance is allowed here but none
            // at the end.
            expectCovers(middle, expected, 1, "middle");
            EXPECT_NEAR(maxAlpha(middle), 255 * opacity, 2);
        }
    }
}

TEST_F(LowerThirdDrawing, WayOutRunsTheMotionBackwards)
{
    GraphicsState in = stateWith(LTTemplate::classic, LTAnimation::slideUp, 0.5);
    GraphicsState out = in;
    out.lower = Fade{1, 0, 10, 0.5};  // half way out at 10.25
    // Compares whole images pixel for pixel: leaving has no motion of its own and must give the
    // same frame as entering at the same progress.
    EXPECT_EQ(renderFrame(renderer, in, 480, 270), renderFrame(renderer, out, 480, 270, 10.25));
}

TEST_F(LowerThirdDrawing, WipeMiddleOpacityAndReach)
{
    const GraphicsState s = stateWith(LTTemplate::classic, LTAnimation::wipe, 0.5);
    const QImage frame = renderFrame(renderer, s, W, H);
    EXPECT_EQ(alphaAt(frame, 150, 850), 191);  // the accent at 0.75
    const QRectF R = expectedR(s);
    // Row 800 crosses the title bar, whose full alpha at this moment is its own 0.94 times the
    // wipe's opacity of 0.75.
    const Span row = rowSpan(frame, 800, 255 * 0.75 * 0.94);
    EXPECT_NEAR(row.end, R.left() + R.width() / 2 + 1, 1);
}

TEST_F(LowerThirdDrawing, LogoArrivesBeforeTheBars)
{
    const QString logo = freshFolder("logo") + "/logo.png";
    QImage red(100, 100, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(logo));

    GraphicsState s = stateWith(LTTemplate::classic, LTAnimation::wipe, 0.2);
    s.lowerStyle.showLogo = true;
    s.lowerStyle.logoPath = logo;

    LowerThirdScene scene = lowerThirdScene(renderer, s, W, H, 0);
    // The logo uses the first 0.45 of the progress, while the bars wait until 0.2 and share the
    // rest: v = (progress - 0.2) / 0.8. At 0.2 the logo is at 0.444 and the bars are still at 0.
    EXPECT_NEAR(scene.logoAlpha, 0.2 / 0.45, 1e-9);
    EXPECT_NEAR(scene.v, 0, 1e-9);
    // The logo box is a square as high as the bars, and it pushes the rest of the block right by
    // its side, to 265.6.
    EXPECT_NEAR(scene.textX, 144 + 121.6, 1e-9);

    // Only the logo box, at 0.444 and 0.75 of its size about its centre.
    QImage frame = renderFrame(renderer, s, W, H);
    const double side = 121.6 * 0.75;
    const QPointF c(144 + 60.8, 785.6 + 60.8);
    expectCovers(frame, QRectF(c.x() - side / 2, c.y() - side / 2, side, side), 1, "logo at 0.2");
    EXPECT_NEAR(maxAlpha(frame), 255 * 0.2 / 0.45, 2);
    EXPECT_TRUE(near(rawPixel(frame, int(c.x()), int(c.y())), premultiplied(RGBA{1, 0, 0, 1}, 0.2 / 0.45)));

    // At 0.45 the logo is whole and the bars are at 0.3125.
    s.lower = held(0.45);
    scene = lowerThirdScene(renderer, s, W, H, 0);
    EXPECT_NEAR(scene.logoAlpha, 1, 1e-9);
    // (0.45 - 0.2) / 0.8 = 0.3125.
    EXPECT_NEAR(scene.v, 0.3125, 1e-9);
    frame = renderFrame(renderer, s, W, H);
    // Column 150, which held the accent in the tests without a logo, now runs through the logo
    // box.
    const Span logoColumn = columnSpan(frame, 150, 255 * 0.96);
    EXPECT_NEAR(logoColumn.begin, 785.6, 0.1);
    EXPECT_NEAR(logoColumn.end, 907.2, 0.1);
    // The accent starts right of the logo box (which covers 265 in part).
    EXPECT_TRUE(near(rawPixel(frame, 266, 850), premultiplied(s.lowerStyle.accentColor, 1.5 * 0.3125)));
    // The scan starts at 266 to skip the logo. The motion rectangle begins at 265.6, so the wipe
    // covers only the bars and not the logo.
    const Span barRow = rowSpan(frame, 800, 255 * 0.94 * 1.5 * 0.3125, 266);
    EXPECT_NEAR(barRow.end, 265.6 + 0.3125 * scene.motionRect.width() + 1, 1);

    // An unreadable logo file behaves as no logo.
    s.lowerStyle.logoPath = logo + ".missing";
    scene = lowerThirdScene(renderer, s, W, H, 0);
    EXPECT_NEAR(scene.textX, 144, 1e-9);
    // Without a logo the bars get the whole progress, so v is the plain 0.45 again.
    EXPECT_NEAR(scene.v, 0.45, 1e-9);
}

TEST_F(LowerThirdDrawing, ShadowFallsBelowTheBars)
{
    GraphicsState s = stateWith(LTTemplate::classic);
    s.lowerStyle.shadow = true;
    const QImage frame = renderFrame(renderer, s, W, H);
    // The bar keeps its colour over its own shadow; only its alpha rises.
    const QRgb bar = premultiplied(s.lowerStyle.barColor);
    // The expected width includes the accent's 12, so taking it off gives the bar's right end, and
    // 6 more steps inside. This holds only while the title bar is at least as wide as the subtitle
    // bar.
    const QRgb inside = rawPixel(frame, int(156 + expectedR(s).width() - 12 - 6), 800);
    // Black adds nothing to premultiplied colour channels, so only alpha can differ; it is
    // replaced by the bar's own before comparing.
    EXPECT_TRUE(near(qRgba(qRed(inside), qGreen(inside), qBlue(inside), qAlpha(bar)), bar));
    EXPECT_GE(qAlpha(inside), qAlpha(bar));
    // Rows 912 and 780 are each about 5 pixels outside the block, so a higher alpha below shows
    // that the shadow is offset downwards.
    const int below = alphaAt(frame, 150, 912);
    const int above = alphaAt(frame, 150, 780);
    EXPECT_GT(below, 20);
    EXPECT_GT(below, above);
    EXPECT_EQ(qRed(rawPixel(frame, 150, 912)), 0);  // black
    EXPECT_EQ(alphaAt(frame, 150, 960), 0);          // soft, but not far
}

TEST_F(LowerThirdDrawing, UpperCaseKeepsAccents)
{
    GraphicsState s = stateWith(LTTemplate::classic);
    s.lowerTitle = QStringLiteral("joão da conceição");
    s.lowerStyle.uppercaseTitle = true;
    const LowerThirdScene scene = lowerThirdScene(renderer, s, W, H, 0);
    // The width must be that of the converted text, since the bar is sized from it; 46 is the
    // default title size.
    EXPECT_DOUBLE_EQ(scene.tW, textWidth(renderer, QStringLiteral("JOÃO DA CONCEIÇÃO"), s.lowerStyle.titleFont, 46));
}

// Needs no fixture, because the motion is computed from the rectangle, the progress and the frame
// size alone.
TEST(LowerThirdMotion, Table)
{
    const QRectF R(100, 800, 400, 120);
    struct Case {
        LTAnimation motion;
        double v, opacity;
        QRectF clip;  // empty: none
        QPointF moved;  // where R's top-left lands
        double scale;
    } cases[] = {
        {LTAnimation::wipe, 0.5, 0.75, QRectF(100, 0, 201, 1080), QPointF(100, 800), 1},
        {LTAnimation::wipe, 1, 1, QRectF(100, 0, 401, 1080), QPointF(100, 800), 1},
        {LTAnimation::slideLeft, 0.25, 0.5, QRectF(100, 0, 1820, 1080), QPointF(100 - 0.75 * 420, 800), 1},
        {LTAnimation::slideUp, 0.5, 0.75, QRectF(0, 0, 1920, 922), QPointF(100, 800 + 65), 1},
        {LTAnimation::fade, 0.3, 0.3, QRectF(), QPointF(100, 800), 1},
        {LTAnimation::pop, 0.5, 0.5, QRectF(), QPointF(300 - 200 * 0.925, 860 - 60 * 0.925), 0.925},
    };
    // Worked rows: slideLeft at 0.25 is still 0.75 * (400 + 20) = 315 to the left, so x = -215.
    // slideUp at 0.5 is 0.5 * (120 + 10) = 65 too low, with its clip ending at 800 + 120 + 2 =
    // 922.
    for (const Case &c : cases) {
        const LowerThirdMotion m = lowerThirdMotion(c.motion, R, c.v, 1920, 1080);
        EXPECT_DOUBLE_EQ(m.opacity, c.opacity);
        // The clip is optional, and a motion without one compares as an empty rectangle.
        EXPECT_EQ(m.clip.value_or(QRectF()), c.clip);
        const QPointF p = m.transform.map(R.topLeft());
        EXPECT_NEAR(p.x(), c.moved.x(), 1e-9);
        EXPECT_NEAR(p.y(), c.moved.y(), 1e-9);
        EXPECT_NEAR(m.transform.m11(), c.scale, 1e-12);
    }
}

TEST_F(LowerThirdDrawing, MinimalAccentGrowsUpwards)
{
    // Half way with the fade motion: half the accent's height, from the block's bottom, at half opacity.
    GraphicsState s = stateWith(LTTemplate::minimal, LTAnimation::fade, 0.5);
    QImage frame = renderFrame(renderer, s, W, H);
    // 128 is the accent's full alpha at half opacity, so the span measures its height and not its
    // fading.
    Span accent = columnSpan(frame, 150, 128);
    EXPECT_NEAR(accent.begin, 785.6 + 121.6 / 2, 0.1);
    EXPECT_NEAR(accent.end, 907.2, 0.1);
    EXPECT_NEAR(alphaAt(frame, 150, 880), 128, 1);

    // With the preset's shadow the whole accent is there at the end and still grows in motion.
    s.lowerStyle.shadow = true;
    s.lower = held(1);
    frame = renderFrame(renderer, s, W, H);
    // Row 786 is the first one the accent covers completely; row 785 is covered only in part.
    EXPECT_GE(alphaAt(frame, 150, 786), 250);
    EXPECT_LT(alphaAt(frame, 150, 783), 128);  // above it only the shadow
    s.lower = held(0.25);
    frame = renderFrame(renderer, s, W, H);
    // At 0.25 the accent reaches up from 907.2 by 121.6 / 4 = 30.4, to 876.8, so row 900 is in it
    // and row 850 is above it. Red shows the accent's opacity alone, because the black shadow adds
    // none.
    EXPECT_NEAR(qRed(rawPixel(frame, 150, 900)), 0.96 * 0.25 * 255, 2);  // the accent over its black shadow
    EXPECT_LT(alphaAt(frame, 150, 850), 20);  // above the quarter: only a faint shadow
}
