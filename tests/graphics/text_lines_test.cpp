/*
 * Checks single lines of text from measured width to painted pixels. Each drawing test paints on a
 * transparent image through one renderer, then compares the returned width with textWidth, or the
 * ink found in the image with the anchor, baseline and slant asked for. Large lines are also
 * compared, pixel by pixel, with glyphs drawn without drawText. The player label at the end is
 * plain string work and needs no renderer.
 */
#include "drawing_support.h"
#include "graphics/show/ShowLayers.h"
#include "support/TestSupport.h"

#include "graphics/renderer/TextLines.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::test;

namespace {

const QString font = QStringLiteral("HelveticaNeue-Bold");
const RGBA white{1, 1, 1, 1};

class TextLines : public ::testing::Test {
protected:
    QImage canvas(int w = 800, int h = 200)
    {
        // A new QImage holds undefined pixels, so it must be cleared before any ink is measured.
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }
    // Returns the width drawText reports. The painter ends with this call, so the image can be
    // read straight after; a maxWidth of 0 sets no limit.
    double draw(QImage &image, const QString &text, double size, double x, double centerY, TextAlign align,
                double maxWidth = 0, bool italic = false)
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        return drawText(renderer, p, text, font, size, white, x, centerY, align, maxWidth, italic);
    }
    Renderer renderer{MediaClock::system(), showLayers()};
};

} // namespace

TEST_F(TextLines, EmptyTextOrNoSizeDrawsNothing)
{
    EXPECT_EQ(textWidth(renderer, QString(), font, 32), 0);
    EXPECT_EQ(textWidth(renderer, "Gol", font, 0), 0);
    QImage image = canvas();
    EXPECT_EQ(draw(image, QString(), 32, 10, 100, TextAlign::left), 0);
    EXPECT_EQ(draw(image, "Gol", 0, 10, 100, TextAlign::left), 0);
    EXPECT_EQ(draw(image, "Gol", -4, 10, 100, TextAlign::left), 0);
    // One check covers all three draws, since they share the image.
    EXPECT_TRUE(isTransparent(image));
}

TEST_F(TextLines, Fitting)
{
    const QString text = QStringLiteral("ESTÁDIO MUNICIPAL");
    const double natural = textWidth(renderer, text, font, 32);
    ASSERT_GT(natural, 100);
    // The width measured is the width drawn, whatever the colour.
    QImage image = canvas();
    EXPECT_DOUBLE_EQ(draw(image, text, 32, 0, 100, TextAlign::left), natural);

    // A line wider than its limit gets the size floor(size × limit / natural × 0.98), but at least
    // 6. At 0.9 of the natural width, 32 × 0.9 × 0.98 = 28.2 gives 28. With a limit of 4 and a
    // natural width above 100 the formula gives 1 at most, so 6 applies.
    struct Case {
        double maxWidth, size;
    } cases[] = {
        {0, 32},                                              // no limit
        {-10, 32},                                            // no limit
        {natural, 32},                                        // exactly fits: not shrunk
        {natural / 3, 10},                                    // floor(32 / 3 × 0.98)
        {natural * 0.9, std::floor(32 * 0.9 * 0.98)},        // once, no second pass
        {4, 6},                                               // never below 6, even if it overflows
    };
    for (const Case &c : cases) {
        QImage img = canvas();
        const double drawn = draw(img, text, 32, 0, 100, TextAlign::left, c.maxWidth);
        // Compared with the width at the expected size, not with the limit, because rounding the
        // size down leaves the line narrower than its limit.
        EXPECT_DOUBLE_EQ(drawn, textWidth(renderer, text, font, c.size)) << c.maxWidth;
        EXPECT_DOUBLE_EQ(fittedTextSize(32, natural, c.maxWidth), c.size) << c.maxWidth;
    }
    EXPECT_GT(textWidth(renderer, text, font, 6), 4);  // the 6-pixel floor overflows; nothing is cut
}

TEST_F(TextLines, AnchorsAndVerticalCentre)
{
    const QString text = QStringLiteral("HOME");
    const double w = textWidth(renderer, text, font, 40);

    QImage image = canvas();
    draw(image, text, 40, 600, 100, TextAlign::right);
    QRect ink = paintedBox(image);
    // QRect::right() is the last column inside the box, so the edge of the ink is one further.
    EXPECT_LE(ink.right() + 1, 600);
    EXPECT_GE(ink.right() + 1, 600 - 6);  // the last glyph's side bearing

    image = canvas();
    draw(image, text, 40, 400, 100, TextAlign::center);
    ink = paintedBox(image);
    EXPECT_NEAR((ink.left() + ink.right() + 1) / 2.0, 400, 3);
    EXPECT_LE(ink.width(), w);

    // Capitals sit on the baseline at centerY + (ascent - descent) / 2.
    image = canvas();
    draw(image, text, 40, 10, 100, TextAlign::left);
    const auto line = renderer.line(text, renderer.font(font, 40), white);
    // With an ascent of 30 and a descent of 10, for example, the baseline would be 110. None of
    // these capitals has a descender, so their lowest ink marks it.
    const double baseline = 100 + (line->ascent - line->descent) / 2;
    EXPECT_NEAR(paintedBox(image).bottom() + 1, baseline, 1.0);
}

TEST_F(TextLines, ItalicLeansWithoutMoving)
{
    const QString text = QStringLiteral("IIII");
    QImage upright = canvas(), slanted = canvas();
    const double w1 = draw(upright, text, 60, 100, 100, TextAlign::left);
    const double w2 = draw(slanted, text, 60, 100, 100, TextAlign::left, 0, true);
    // The lean is not counted in the width.
    EXPECT_DOUBLE_EQ(w1, w2);
    const QRect a = paintedBox(upright), b = paintedBox(slanted);
    EXPECT_NEAR(a.bottom(), b.bottom(), 1);  // the same baseline
    EXPECT_NEAR(a.top(), b.top(), 1);
    // Tops lean right by 0.2 of their height, feet stay put.
    auto firstInk = [](const QImage &image, int y) {
        for (int x = 0; x < image.width(); ++x)
            if (alphaAt(image, x, y) > 128)
                return x;
        return -1;
    };
    EXPECT_NEAR(firstInk(slanted, a.bottom() - 1), firstInk(upright, a.bottom() - 1), 2);
    const int height = a.bottom() - a.top();
    // A height of 40 would put the top edge 8 pixels further right.
    EXPECT_NEAR(firstInk(slanted, a.top() + 1) - firstInk(upright, a.top() + 1), 0.2 * height, 3);
}

// Large lines are copied from a cached picture; it must match the glyphs
// drawn straight (same place, slant and accents, nothing cut off).
TEST_F(TextLines, LargeLinesFromTheirPictureMatchTheGlyphs)
{
    // Accents above the capitals and tails below the baseline reach the edges where a cached
    // picture could cut them off.
    const QString text = QStringLiteral("ÁGUA Ção jy");
    for (const bool italic : {false, true})
        for (const double x : {40.0, 40.3, 40.6}) {
            QImage cached = canvas(900, 220);
            draw(cached, text, 96, x, 110.4, TextAlign::left, 0, italic);
            draw(cached, text, 96, x, 110.4, TextAlign::left, 0, italic);  // from the cache this time
            QImage straight = canvas(900, 220);
            {
                QPainter p(&straight);
                p.setRenderHint(QPainter::Antialiasing);
                const auto line = renderer.line(text, renderer.font(font, 96), white);
                const double baseline = 110.4 + (line->ascent - line->descent) / 2;
                p.translate(x, baseline);
                // Sheared after the move, so the lean pivots on the baseline. Since y grows
                // downwards, -0.2 sends a point 50 above it 10 to the right.
                if (italic)
                    p.shear(-0.2, 0);
                line->draw(p, 0, 0);
                // Drawn twice like the cached image: a smoothed edge at half alpha becomes three
                // quarters after the second pass.
                line->draw(p, 0, 0);
            }
            long long inkCached = 0, inkStraight = 0;
            int far = 0;
            for (int yy = 0; yy < cached.height(); ++yy)
                for (int xx = 0; xx < cached.width(); ++xx) {
                    const int a = qAlpha(cached.pixel(xx, yy)), b = qAlpha(straight.pixel(xx, yy));
                    inkCached += a;
                    inkStraight += b;
                    // The totals reveal missing ink but not ink that moved; counting pixels that
                    // differ by more than 96 of 255 catches that.
                    far += std::abs(a - b) > 96;
                }
            EXPECT_NEAR(double(inkCached), double(inkStraight), 0.02 * double(inkStraight))
                << "italic " << italic << " x " << x;
            EXPECT_LT(far, 60) << "italic " << italic << " x " << x;
        }
}

// Only numbers above 0 are shown, followed by two spaces, which stay even when the name is empty.
// Upper case can lengthen a name, as ß becomes SS.
TEST(PlayerLabel, Numbered)
{
    EXPECT_EQ(numbered(9, "camisa"), "9  CAMISA");
    EXPECT_EQ(numbered(0, "camisa"), "CAMISA");
    EXPECT_EQ(numbered(-1, "camisa"), "CAMISA");
    EXPECT_EQ(numbered(10, QStringLiteral("joão conceição")), QStringLiteral("10  JOÃO CONCEIÇÃO"));
    EXPECT_EQ(numbered(7, ""), "7  ");
    EXPECT_EQ(numbered(5, QStringLiteral("straße")), QStringLiteral("5  STRASSE"));
}
