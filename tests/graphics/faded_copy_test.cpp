/*
 * Compares the faded drawing functions with a reference drawing, pixel by pixel. Each picture
 * comparison starts two images from the same background, draws one the reference way and the other
 * the way under test, and takes the largest channel difference from worstChannel. For copies the
 * reference is QPainter, with one step of rounding allowed; fills and cross-fades are held to
 * drawUnscaled itself, with none allowed. One test calls the row kernel fadedOver directly on
 * small arrays. Clipped painters are tried too: fills and cross-fades must refuse them, while a
 * copy must still draw.
 */
#include "graphics/FadedCopy.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tvx;

namespace {

// Colour bars under a soft vertical alpha ramp, with a clear stripe: every
// kind of premultiplied pixel a layer picture holds.
QImage picture(int w, int h, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    // Painted premultiplied whatever format is asked for and converted only at the end, so each
    // source format starts from the same pixels.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read and converted.
        QPainter p(&image);
        const QColor colours[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
        for (int i = 0; i < 7; ++i) {
            QColor c = colours[i];
            // Alpha falls bar by bar: 255 for white, 225 for yellow, down to 75 for blue.
            c.setAlpha(255 - 30 * i);
            // Integer division can leave a gap between bars, hence the extra pixel of width. At w
            // = 37 the bars start at 0, 5, 10, 15, 21, 26 and 31 and are 6 wide: at a width of 5
            // column 20 would stay empty, and the last bar ends at column 36.
            p.fillRect(QRect(i * w / 7, 0, w / 7 + 1, h), c);
        }
        // Painting a transparent colour in the default mode would change nothing; Clear zeroes the
        // pixels. For h = 29 those are rows 14 to 16.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(QRect(0, h / 2, w, 3), Qt::transparent);
    }
    return image.convertToFormat(format);
}

// The bars with a translucent blue beneath them, so blending meets destinations of varied alpha
// and not just opaque ones.
QImage background(int w, int h)
{
    QImage image = picture(w, h);
    {
        QPainter p(&image);
        // DestinationOver paints under what is there: the opaque white bar stays as it is, and the
        // cleared stripe takes the blue alone at alpha 200.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        p.fillRect(image.rect(), QColor(40, 90, 160, 200));
    }
    return image;
}

// Compared as stored premultiplied, where a step of rounding is one step.
int worstChannel(const QImage &first, const QImage &second)
{
    // Both become 32-bit pixels first, which the cast to QRgb below relies on. Straight colour
    // would magnify rounding: at alpha 5, one premultiplied step is 51 steps of colour.
    const QImage a = first.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = second.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    // Walks the size of the first picture, so the second must be at least as large.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = reinterpret_cast<const QRgb *>(a.constScanLine(y))[x];
            const QRgb q = reinterpret_cast<const QRgb *>(b.constScanLine(y))[x];
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

// The defaulted fields come last so that a row of the table names only what it changes. A scaled
// row without copy must leave part null, because the drawScaled branch in both() ignores it.
struct Scene {
    const char *label;
    double opacity;
    // In the painter's coordinates, before its scale and shift are applied.
    QPointF at;
    // In source pixels; a null rectangle stands for the whole picture.
    QRect part;
    QImage::Format source = QImage::Format_ARGB32_Premultiplied;
    QImage::Format target = QImage::Format_ARGB32_Premultiplied;
    bool clipped = false;
    double scale = 1;
    bool smooth = true;
    // Drawn by drawUnscaled under the painter's scale, not by drawScaled.
    bool copy = false;
};

// The same scene drawn by QPainter and by drawUnscaled.
std::pair<QImage, QImage> both(const Scene &s)
{
    const QImage source = picture(37, 29, s.source);
    QImage expected = background(61, 43).convertToFormat(s.target);
    // Copied before either is painted, so both drawings blend onto identical pixels.
    QImage drawn = expected;
    auto paint = [&](QImage &target, bool ours) {
        QPainter p(&target);
        p.setRenderHint(QPainter::Antialiasing, s.smooth);
        p.setRenderHint(QPainter::SmoothPixmapTransform, s.smooth);
        // The shift is set before the scale and so is not scaled itself: at scale 1.5 the point
        // (4, 5) lands at 3 + 6 = 9 and 2 + 7.5 = 9.5.
        p.translate(3, 2);
        p.scale(s.scale, s.scale);
        if (s.clipped)
            p.setClipRect(QRect(5, 5, 20, 20));
        p.setOpacity(s.opacity);
        if (ours && s.scale != 1 && !s.copy)
            drawScaled(p, QRectF(s.at, QSizeF(source.size())), source);
        else if (ours)
            drawUnscaled(p, s.at, source, s.part);
        else if (s.part.isNull())
            p.drawImage(s.at, source);
        else
            p.drawImage(s.at, source, QRectF(s.part));
    };
    paint(expected, false);
    paint(drawn, true);
    return {expected, drawn};
}

} // namespace

// Our faded copy draws what Qt draws, to the last step of rounding, wherever
// the picture lands; the cases it leaves to Qt are Qt's own.
TEST(FadedCopy, DrawsWhatThePainterDraws)
{
    // Positions are shifted by (3, 2) when drawn. "Over the top left edge" therefore starts at
    // (-8, -5) and loses 8 columns and 5 rows, and "half pixels" falls on 7.5 both ways, a tie in
    // rounding. Of "a part beyond the picture" only 7 by 9 pixels lie inside the 37 by 29 source.
    const Scene scenes[] = {
        {"half", 0.5, {4, 5}, {}},
        {"nearly opaque", 0.97, {4, 5}, {}},
        {"nearly gone", 0.02, {4, 5}, {}},
        {"opaque source", 0.4, {4, 5}, {}, QImage::Format_RGB32},
        {"a part", 0.6, {10, 1}, {3, 4, 17, 9}},
        {"over the top left edge", 0.6, {-11, -7}, {}},
        {"over the bottom right edge", 0.6, {40, 30}, {}},
        {"wholly outside", 0.6, {200, 5}, {}},
        {"half pixels", 0.6, {4.5, 5.5}, {}},
        {"near half pixels", 0.6, {4.49, 5.51}, {}},
        {"a part beyond the picture", 0.6, {4, 5}, {30, 20, 20, 20}},
        {"clipped", 0.6, {4, 5}, {}, QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32_Premultiplied, true},
        {"scaled", 0.6, {4, 5}, {}, QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32_Premultiplied, false, 1.5},
        {"scaled fast", 0.6, {4, 5}, {}, QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32_Premultiplied, false,
         1.5, false},
        {"shrunk fast over the edge", 0.6, {-7.3, 20.6}, {}, QImage::Format_ARGB32_Premultiplied,
         QImage::Format_ARGB32_Premultiplied, false, 0.73, false},
        {"shrunk fast, opaque source", 1, {2.6, 3.2}, {}, QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied,
         false, 0.409, false},
        {"copied popping", 0.7, {-4.3, 5.7}, {}, QImage::Format_ARGB32_Premultiplied,
         QImage::Format_ARGB32_Premultiplied, false, 1.0877, false, true},
        {"copied popping at full strength", 1, {4.3, -5.7}, {}, QImage::Format_ARGB32_Premultiplied,
         QImage::Format_ARGB32_Premultiplied, false, 1.0877, false, true},
        {"copied shrinking over the edge", 0.3, {50.5, 30.2}, {}, QImage::Format_ARGB32_Premultiplied,
         QImage::Format_ARGB32_Premultiplied, false, 0.61, false, true},
        {"copied part enlarged", 0.9, {4, 5}, {3, 4, 17, 9}, QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied,
         false, 2.3, false, true},
        {"copied smoothly left to Qt", 0.5, {4, 5}, {}, QImage::Format_ARGB32_Premultiplied,
         QImage::Format_ARGB32_Premultiplied, false, 1.3, true, true},
        {"copied clipped left to Qt", 0.5, {4, 5}, {}, QImage::Format_ARGB32_Premultiplied,
         QImage::Format_ARGB32_Premultiplied, true, 1.3, false, true},
        {"opaque", 1, {4.5, 5}, {2, 2, 30, 20}},
        {"none", 0, {4, 5}, {}},
    };
    for (const Scene &s : scenes) {
        const auto [expected, drawn] = both(s);
        // One step is allowed because two correct blends may round differently; the label tells
        // which row failed.
        EXPECT_LE(worstChannel(expected, drawn), 1) << s.label;
    }
}

// Every kind of pixel alike through each way of a row: a 13-pixel row takes
// eight at once (where the processor can), then four, then one alone.
TEST(FadedCopy, LanesAndTailAgree)
{
    for (std::uint32_t opacity : {1u, 77u, 128u, 254u, 255u}) {
        // Steps of 15 reach both ends, since 255 is 15 times 17.
        for (std::uint32_t a = 0; a < 256; a += 15) {
            const std::uint32_t c = a / 3;
            // No colour channel exceeds alpha, as premultiplied pixels require. For a = 255, c is
            // 85 and the pixel is 0xff55aaff.
            const std::uint32_t px = a << 24 | c << 16 | (a - c) << 8 | a;
            std::uint32_t source[13];
            std::fill(std::begin(source), std::end(source), px);
            std::uint32_t destination[13];
            std::fill(std::begin(destination), std::end(destination), 0xc8286432u);
            // The row lengths are given in bytes, 52 for 13 pixels.
            fadedOver(destination, sizeof destination, source, sizeof source, 13, 1, opacity);
            // Pixel 12 is the one left over after eight and four, so the others are measured
            // against it. This proves the ways agree with each other; the comparison with QPainter
            // above covers the values.
            for (int i = 0; i < 12; ++i)
                ASSERT_EQ(destination[i], destination[12]) << opacity << " " << a << " at " << i;
        }
    }
}

// A fill of one pixel lands as a picture of that pixel copied by
// drawUnscaled would, to the bit, wherever it lies and whatever its alpha;
// a painter it cannot write into is left alone.
TEST(FadedCopy, FillDrawsWhatAPictureOfItsPixelDraws)
{
    struct Case {
        const char *label;
        // Premultiplied, and written into the one-colour picture as it stands.
        QRgb pixel;
        double opacity;
        QRect area;
    };
    const Case cases[] = {
        {"opaque", 0xff3c6e28u, 1, {4, 5, 30, 20}},
        {"opaque faded", 0xff3c6e28u, 0.55, {4, 5, 30, 20}},
        {"see-through", 0x801e3214u, 1, {4, 5, 30, 20}},
        {"see-through faded", 0x801e3214u, 0.3, {4, 5, 30, 20}},
        {"over the edges", 0xff3c6e28u, 0.8, {-9, -4, 90, 70}},
        {"outside", 0xff3c6e28u, 1, {100, 5, 10, 10}},
        {"none", 0xff3c6e28u, 0, {4, 5, 30, 20}},
    };
    for (const Case &c : cases) {
        QImage expected = background(61, 43);
        QImage drawn = expected;
        // As large as the area, so the copy and the fill cover the same pixels.
        QImage one(c.area.size(), QImage::Format_ARGB32_Premultiplied);
        one.fill(c.pixel);
        for (QImage *target : {&expected, &drawn}) {
            QPainter p(target);
            p.translate(3, 2);
            p.setOpacity(c.opacity);
            // Without this a refused fill would leave the image alone and could pass where nothing
            // is to be drawn, as in "outside" and "none".
            ASSERT_TRUE(paintsInPlace(p));
            if (target == &expected)
                drawUnscaled(p, c.area.topLeft(), one);
            else
                fillInPlace(p, c.area, c.pixel);
        }
        EXPECT_EQ(worstChannel(expected, drawn), 0) << c.label;
    }

    QImage clipped = background(61, 43);
    // Keeps the old pixels: painting on clipped detaches it from this copy.
    const QImage before = clipped;
    QPainter p(&clipped);
    p.setClipRect(QRect(0, 0, 20, 20));
    EXPECT_FALSE(paintsInPlace(p));
    // Opaque black over the whole image, so a single pixel written would show in the comparison.
    fillInPlace(p, QRect(0, 0, 61, 43), 0xff000000u);
    p.end();
    EXPECT_EQ(clipped, before);
}

// Two opaque pictures dissolving land in one pass to the bit as two faded
// copies one after the other would, wherever they lie; a painter our
// kernel cannot write into is left to the caller.
TEST(FadedCopy, CrossFadeIsTheTwoCopiesInTurn)
{
    const QImage first = picture(37, 29, QImage::Format_RGB32);
    // Mirrored so that the two pictures differ from side to side and a swap of them would be
    // noticed.
    const QImage second = picture(37, 29).mirrored(true, false).convertToFormat(QImage::Format_RGB32);
    struct Case {
        const char *label;
        // The base is the painter's own opacity and multiplies both others: in "faded layer" the
        // copies get 0.79 * 0.83 = 0.6557 and 0.79 * 0.17 = 0.1343.
        double base, firstOpacity, secondOpacity;
        QPointF at;
        QRect part;
    };
    const Case cases[] = {
        {"halfway", 1, 0.5, 0.5, {4, 5}, {0, 0, 37, 29}},
        {"faded layer", 0.79, 0.83, 0.17, {4, 5}, {0, 0, 37, 29}},
        {"first at full strength", 1, 1, 0.02, {4, 5}, {0, 0, 37, 29}},
        {"first gone", 1, 0.0005, 0.9, {4, 5}, {0, 0, 37, 29}},
        {"a part over the edges", 0.6, 0.7, 0.3, {-11, 30}, {1, 2, 36, 26}},
    };
    for (const Case &c : cases) {
        QImage expected = background(61, 43);
        QImage drawn = expected;
        {
            QPainter p(&expected);
            p.translate(3, 2);
            // The reference multiplies the base in by hand, while drawCrossFade below finds it on
            // its painter.
            p.setOpacity(c.base * c.firstOpacity);
            drawUnscaled(p, c.at, first, c.part);
            p.setOpacity(c.base * c.secondOpacity);
            drawUnscaled(p, c.at, second, c.part);
        }
        {
            QPainter p(&drawn);
            p.translate(3, 2);
            p.setOpacity(c.base);
            // True means the pair was drawn; on false the caller has to draw it.
            ASSERT_TRUE(drawCrossFade(p, c.at, first, c.firstOpacity, second, c.secondOpacity, c.part)) << c.label;
        }
        EXPECT_EQ(worstChannel(expected, drawn), 0) << c.label;
    }

    QImage clipped = background(61, 43);
    QPainter p(&clipped);
    p.setClipRect(QRect(0, 0, 20, 20));
    EXPECT_FALSE(drawCrossFade(p, {4, 5}, first, 0.5, second, 0.5, first.rect()));
}
