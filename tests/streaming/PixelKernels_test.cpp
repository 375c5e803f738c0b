// The programme's pixel kernels against their definitions computed exactly:
// bilinear scaling, the fade blend, and the conversion to the encoders' 4:2:0.

#include "streaming/PictureScaler.h"
#include "streaming/YuvPicture.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <optional>
#include <cstring>
#include <vector>

using namespace tvx;

namespace {

// A 32-bit picture whose bytes, row padding included, start as 0xcd, so a test can tell what was
// never written. Channels 0 to 3 are blue, green, red and alpha. The view points into the vector,
// so it is valid only while the picture lives and is not resized.
struct Picture {
    int width, height, stride;
    std::vector<std::uint8_t> bytes;
    Picture(int w, int h, int padding = 0) : width(w), height(h), stride(w * 4 + padding), bytes(size_t(stride) * h, 0xcd) {}
    PixelView view() { return {bytes.data(), width, height, stride}; }
    int at(int x, int y, int c) const { return bytes[size_t(y) * stride + size_t(x) * 4 + c]; }
};

// Premultiplied noise: each channel at most its alpha.
Picture noise(int w, int h, quint32 seed)
{
    // The 12 bytes of padding make the stride differ from width * 4, so code that ignores the
    // stride reads wrong pixels.
    Picture p(w, h, 12);
    QRandomGenerator random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t *px = &p.bytes[size_t(y) * p.stride + size_t(x) * 4];
            // Alpha is drawn first because it bounds the colours: bounded(alpha + 1) gives 0 to
            // alpha inclusive.
            px[3] = std::uint8_t(random.bounded(256));
            for (int c = 0; c < 3; ++c)
                px[c] = std::uint8_t(random.bounded(px[3] + 1));
        }
    return p;
}

// Centre-aligned sample position on one axis, edges repeated.
void sample(int i, int count, double start, double span, int size, int &a, int &b, double &f)
{
    // Going from 2 pixels to 4, i = 1 gives 1.5 * 2 / 4 - 0.5 = 0.25, a quarter of the way from
    // pixel 0 to pixel 1; i = 0 gives -0.25, clamped to 0. The clamp is to the whole picture and
    // not to the part, so samples at the rim of a part may blend in pixels just outside it.
    const double pos = std::clamp(start + (i + 0.5) * span / count - 0.5, 0.0, double(size - 1));
    a = int(std::floor(pos));
    b = std::min(a + 1, size - 1);
    f = pos - a;
}

// The unrounded reference: blends along x in the two neighbouring rows, then along y between them.
// The part r must already be cut to the source picture.
double exact(const Picture &s, int x, int y, int c, int dw, int dh, const QRectF &r)
{
    int x0, x1, y0, y1;
    double fx, fy;
    sample(x, dw, r.left(), r.width(), s.width, x0, x1, fx);
    sample(y, dh, r.top(), r.height(), s.height, y0, y1, fy);
    const double top = s.at(x0, y0, c) * (1 - fx) + s.at(x1, y0, c) * fx;
    const double bottom = s.at(x0, y1, c) * (1 - fx) + s.at(x1, y1, c) * fx;
    return top * (1 - fy) + bottom * fy;
}

} // namespace

TEST(PixelKernels, MatchesExactBilinearWithinOneLevel)
{
    struct Case {
        int sw, sh, dw, dh;
        std::optional<QRectF> part;
    } cases[] = {
        {128, 72, 192, 108, {}},                      // 720p to 1080p in small
        {192, 108, 128, 72, {}},                      // down by a third
        {97, 31, 203, 77, {}},                        // odd sizes, odd tails of the vector loops
        {64, 36, 31, 17, {}},                         // down by more than half
        {1, 1, 9, 5, {}},                             // a single pixel fills everything
        {1, 7, 5, 14, {}},                            // one column: both taps the same pixel
        {80, 45, 27, 48, QRectF(10.25, 3.5, 40.5, 30.75)}, // a fractional part, as the 9:16 version asks
        {40, 30, 60, 45, QRectF(-8, -4, 56, 38)},     // a part reaching outside: cut to the picture
    };
    // One scaler serves all the cases, so anything it carried over from an earlier size would show
    // up in a later one.
    PictureScaler scaler;
    for (const Case &k : cases) {
        Picture source = noise(k.sw, k.sh, quint32(k.sw * 1000 + k.dw));
        Picture out(k.dw, k.dh, 8);
        scaler.scale(source.view(), out.view(), k.part);
        // The reference repeats the cut expected of the scaler: (-8, -4, 56, 38) on a 40 x 30
        // picture leaves exactly the whole picture.
        const QRectF r = k.part ? k.part->intersected(QRectF(0, 0, k.sw, k.sh)) : QRectF(0, 0, k.sw, k.sh);
        int worst = 0;
        bool premultiplied = true;
        for (int y = 0; y < k.dh; ++y)
            for (int x = 0; x < k.dw; ++x) {
                // The difference from the unrounded value is itself rounded to the nearest level,
                // so anything below 1.5 passes as one. Alpha is checked like the colours.
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, int(std::abs(out.at(x, y, c) - exact(source, x, y, c, k.dw, k.dh, r)) + 0.5));
                // Rounding each channel on its own could lift a colour above its alpha, which is
                // not a valid premultiplied pixel.
                for (int c = 0; c < 3; ++c)
                    premultiplied = premultiplied && out.at(x, y, c) <= out.at(x, y, 3);
            }
        EXPECT_LE(worst, 1) << k.sw << "x" << k.sh << " to " << k.dw << "x" << k.dh;
        EXPECT_TRUE(premultiplied) << k.sw << "x" << k.sh << " to " << k.dw << "x" << k.dh;
        // Row padding is never written.
        EXPECT_EQ(out.bytes[size_t(out.stride) - 1], 0xcd);
    }
}

TEST(PixelKernels, DoublingTwoPixelsGivesTheQuarterSteps)
{
    Picture source(2, 1);
    const std::uint32_t black = 0xff000000u, white = 0xffffffffu;
    std::memcpy(source.bytes.data(), &black, 4);
    std::memcpy(source.bytes.data() + 4, &white, 4);
    Picture out(4, 2);
    PictureScaler().scale(source.view(), out.view());
    for (int y = 0; y < 2; ++y) {
        // A quarter of 255 is 63.75, rounded to 64; three quarters is 191.25, rounded to 191.
        const int expected[] = {0, 64, 191, 255}; // centres at −¼ (edge), ¼, ¾, 1¼ (edge)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(out.at(x, y, 1), expected[x]) << x;
            EXPECT_EQ(out.at(x, y, 3), 255);
        }
    }
}

TEST(PixelKernels, SameSizeCopiesAndMissingSourcesGiveBlack)
{
    PictureScaler scaler;
    Picture source = noise(50, 20, 3);
    Picture out(30, 10);
    scaler.scale(source.view(), out.view(), QRectF(7, 4, 30, 10)); // a whole-pixel part of the output's size
    // Output row y must equal source row y + 4 from byte 28 (7 pixels of 4 bytes) for 120 bytes
    // (30 pixels). The comparison is exact, since whole-pixel positions need no blending.
    for (int y = 0; y < 10; ++y)
        ASSERT_EQ(std::memcmp(&out.bytes[size_t(y) * out.stride], &source.bytes[size_t(y + 4) * source.stride + 28], 120), 0);

    // The output still holds noise from the copy above, so the scaler has to write opaque black
    // here and cannot just return.
    scaler.scale(QImage(), out.view());
    EXPECT_EQ(out.at(5, 5, 3), 255);
    EXPECT_EQ(out.at(5, 5, 1), 0);
    // A picture that is not 32-bit counts as missing too.
    scaler.scale(QImage(8, 8, QImage::Format_RGB888), out.view());
    EXPECT_EQ(out.at(29, 9, 3), 255);
    EXPECT_EQ(out.at(29, 9, 2), 0);

    // An empty part leaves the destination as it was.
    Picture untouched(4, 4);
    // The part starts at x = 60 in a picture 50 wide, so nothing of it remains after the cut.
    scaler.scale(source.view(), untouched.view(), QRectF(60, 0, 10, 10));
    EXPECT_EQ(untouched.at(0, 0, 0), 0xcd);
}

TEST(PixelKernels, StripesOfRowsJoinIntoTheWholePicture)
{
    // Threads each scale some rows of one picture; the seams must not show.
    const struct {
        const char *what;
        int sw, sh, dw, dh;
        QRectF part;
    } cases[] = {
        {"upscale", 64, 36, 97, 55, QRectF(0, 0, 64, 36)},
        {"downscale of a part", 80, 60, 33, 21, QRectF(3.5, 2.25, 70, 50)},
        {"whole-pixel copy", 40, 30, 20, 10, QRectF(5, 7, 20, 10)},
        {"missing source", 0, 0, 17, 9, QRectF()},
    };
    for (const auto &c : cases) {
        Picture source = c.sw ? noise(c.sw, c.sh, 9) : Picture(1, 1);
        // A width of 0 stands for no source: the scaler gets a default view, and the 1 x 1 picture
        // is only a placeholder.
        const PixelView from = c.sw ? source.view() : PixelView{};
        // A null rectangle means no part is passed at all, which is different from passing an
        // empty one.
        const std::optional<QRectF> part = c.part.isNull() ? std::nullopt : std::optional(c.part);
        Picture whole(c.dw, c.dh, 8), striped(c.dw, c.dh, 8);
        PictureScaler().scale(from, whole.view(), part);
        PictureScaler top, bottom;
        // The row range is half-open, so both calls can name the split without overlap: 55 rows
        // split at 22 into 0 to 21 and 22 to 54.
        const int split = c.dh * 2 / 5;
        // The lower stripe goes first and has its own scaler, so neither stripe can lean on work
        // done for the other.
        bottom.scale(from, striped.view(), part, {split, c.dh});
        top.scale(from, striped.view(), part, {0, split});
        // Compares every byte including padding, so a stripe that wrote past its row ends would
        // also fail.
        EXPECT_EQ(whole.bytes, striped.bytes) << c.what;

        Picture none(c.dw, c.dh, 8);
        // The range starts just below the last row, so the destination must keep its fill even for
        // a missing source, which otherwise paints black.
        PictureScaler().scale(from, none.view(), part, {c.dh, c.dh + 4});
        EXPECT_TRUE(std::all_of(none.bytes.begin(), none.bytes.end(), [](std::uint8_t b) { return b == 0xcd; }))
            << c.what << ": rows outside the picture write nothing";
    }
}

TEST(PixelKernels, FadeBlendIsTheWeightedMeanOfBothPictures)
{
    Picture from = noise(37, 5, 11), to = noise(37, 5, 12);
    const Picture before = from;
    for (const double alpha : {0.0, 0.3, 0.5, 1.0}) {
        // blendInto overwrites its first picture, so each alpha has to start from a fresh copy.
        from = before;
        blendInto(from.view(), to.view(), alpha);
        // Into a third picture, leaving both sources as they were.
        Picture apart(37, 5, 4);
        Picture source = before;
        blend(apart.view(), source.view(), to.view(), alpha);
        // The weight is truncated to 256ths: 0.3 gives 76, while 1.0 gives 256 and so exactly the
        // second picture.
        const int a = int(alpha * 256);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 37; ++x)
                for (int c = 0; c < 4; ++c) {
                    // The shift drops the fraction: with a = 76, 200 over 100 is (15200 + 18000)
                    // >> 8 = 129. The kernel must match this exactly, not within a level.
                    const int expected = (to.at(x, y, c) * a + before.at(x, y, c) * (256 - a)) >> 8;
                    ASSERT_EQ(from.at(x, y, c), expected) << alpha << " at " << x << "," << y;
                    ASSERT_EQ(apart.at(x, y, c), expected) << alpha << " at " << x << "," << y;
                    // The separate-destination form must not touch its first source, unlike
                    // blendInto.
                    ASSERT_EQ(source.at(x, y, c), before.at(x, y, c));
                }
    }
}

TEST(PixelKernels, GraphicsOverThePictureIsPremultipliedSourceOver)
{
    // Noise with clear runs and opaque pixels among the partly covered ones;
    // a width with a tail after the groups of four.
    Picture top = noise(39, 6, 21);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 39; ++x) {
            std::uint8_t *px = &top.bytes[size_t(y) * top.stride + size_t(x) * 4];
            // x / 4 is constant over four pixels, so whole groups become clear together, shifting
            // from row to row. Raising alpha to 255 in the other branch keeps the pixel validly
            // premultiplied.
            if ((x / 4 + y) % 3 == 0)
                std::fill_n(px, 4, 0);
            else if (x % 7 == 0)
                px[3] = 255;
        }
    const Picture bottom = noise(39, 6, 22);
    Picture out = bottom;
    compositeOver(out.view(), top.view());
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 39; ++x)
            for (int c = 0; c < 4; ++c) {
                // The top is already multiplied by its alpha, so only the bottom is weighted: 60
                // at alpha 128 over 200 gives 60 + round(200 * 127 / 255) = 160. As colours do not
                // exceed alpha, the sum cannot pass 255.
                const int expected = top.at(x, y, c) + int(std::lround(bottom.at(x, y, c) * (255 - top.at(x, y, 3)) / 255.0));
                ASSERT_EQ(out.at(x, y, c), expected) << x << "," << y << " channel " << c;
            }
}

namespace {

// Exact BT.709 in video range, left unrounded: luma spans 16 to 235 and chroma 16 to 240 around
// 128. The divisors 1.8556 and 1.5748 are 2 * (1 - 0.0722) and 2 * (1 - 0.2126), which scale the
// colour differences to ±0.5. Pure red gives a luma of 62.6 and a cr of 240, the 63 and 240 in the
// table below.
double luma(double r, double g, double b) { return 16 + 219 * (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255; }
double cb(double r, double g, double b) { return 128 + 224 * (b - (0.2126 * r + 0.7152 * g + 0.0722 * b)) / 1.8556 / 255; }
double cr(double r, double g, double b) { return 128 + 224 * (r - (0.2126 * r + 0.7152 * g + 0.0722 * b)) / 1.5748 / 255; }

} // namespace

TEST(PixelKernels, ConversionGivesBt709VideoRange)
{
    struct Colour {
        QRgb rgb;
        int y, u, v;
    } colours[] = {
        {qRgb(255, 255, 255), 235, 128, 128}, {qRgb(0, 0, 0), 16, 128, 128},     {qRgb(255, 0, 0), 63, 102, 240},
        {qRgb(0, 255, 0), 173, 42, 26},       {qRgb(0, 0, 255), 32, 240, 118},
    };
    YuvConverter converter;
    for (const Colour &k : colours) {
        QImage image(34, 4, QImage::Format_RGB32); // 16 + 16 + a 2-pixel tail
        image.fill(k.rgb);
        const YuvPicture p = converter.convert(image);
        ASSERT_FALSE(p.isNull());
        const AVFrame *f = p.frame();
        EXPECT_EQ(f->colorspace, AVCOL_SPC_BT709);
        EXPECT_EQ(f->color_range, AVCOL_RANGE_MPEG);
        // One column from each block of 16 and one from the tail; chroma is read at half the
        // column, so 33 lands on sample 16.
        for (const int x : {0, 17, 33}) {
            EXPECT_EQ(f->data[0][3 * f->linesize[0] + x], k.y) << std::hex << k.rgb << std::dec << " x " << x;
            EXPECT_EQ(f->data[1][f->linesize[1] + x / 2], k.u) << std::hex << k.rgb;
            EXPECT_EQ(f->data[2][f->linesize[2] + x / 2], k.v) << std::hex << k.rgb;
        }
    }

    // Noise: every sample within one level of the exact value, chroma from
    // the mean of its 2 x 2 block. Widths with and without a tail.
    for (const int width : {2, 38, 64}) {
        Picture source = noise(width, 6, quint32(width));
        const YuvPicture p = converter.convert(source.bytes.data(), width, 6, source.stride);
        ASSERT_FALSE(p.isNull());
        // Comparing frame pointers proves that both handles refer to the same AVFrame.
        EXPECT_EQ(converter.last().frame(), p.frame()) << "the last picture is shared, not copied";
        const AVFrame *f = p.frame();
        int worst = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < width; ++x) {
                // Bytes are taken as stored, blue first; alpha plays no part in the expected
                // values even though the noise is partly transparent.
                const double r = source.at(x, y, 2), g = source.at(x, y, 1), b = source.at(x, y, 0);
                worst = std::max(worst, int(std::abs(f->data[0][y * f->linesize[0] + x] - luma(r, g, b)) + 0.5));
            }
        for (int y = 0; y < 6; y += 2)
            for (int x = 0; x < width; x += 2) {
                double r = 0, g = 0, b = 0;
                // i % 2 and i / 2 walk the four pixels of the block. The mean is kept as a
                // fraction, so rounding before the conversion counts towards the one level
                // allowed.
                for (int i = 0; i < 4; ++i) {
                    r += source.at(x + i % 2, y + i / 2, 2) / 4.0;
                    g += source.at(x + i % 2, y + i / 2, 1) / 4.0;
                    b += source.at(x + i % 2, y + i / 2, 0) / 4.0;
                }
                worst = std::max(worst, int(std::abs(f->data[1][y / 2 * f->linesize[1] + x / 2] - cb(r, g, b)) + 0.5));
                worst = std::max(worst, int(std::abs(f->data[2][y / 2 * f->linesize[2] + x / 2] - cr(r, g, b)) + 0.5));
            }
        EXPECT_LE(worst, 1) << "width " << width;
    }
    // Chroma has half the width, so an odd width is refused with a null picture.
    EXPECT_TRUE(converter.convert(QImage(33, 4, QImage::Format_RGB32)).isNull()) << "odd width";
    EXPECT_TRUE(converter.convert(QImage(34, 4, QImage::Format_RGB888)).isNull()) << "not 32-bit";
}
