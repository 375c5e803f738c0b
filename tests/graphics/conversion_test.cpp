/*
 * Checks the pixel conversions between the renderer's premultiplied BGRA frames and what output
 * devices take: UYVY, key and straight alpha. The conversion functions are first run on small
 * buffers against ffmpeg or hand-worked bytes. The later tests go through Renderer::renderOutput,
 * where the row size passed in is the only argument that differs between the BGRA and 4:2:2 calls.
 */
#include "support/TestSupport.h"

#include "church/ChurchGraphics.h"
#include "church/WebFrameStore.h"
#include "core/MediaClock.h"
#include "graphics/OutputConversion.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"
#include "web_page_fixture.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tvx;

namespace {

// Smooth colour ramps, flat patches and some translucent (premultiplied)
// pixels: a picture on which any faithful BT.709 conversion agrees.
std::vector<uchar> testPicture(int w, int h)
{
    std::vector<uchar> bgra(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uchar *p = &bgra[(size_t(y) * w + x) * 4];
            int r, g, b, a = 255;
            // The top half ramps: red rises from left to right while blue falls, and green rises
            // downwards, reaching 255 on the last row of the half.
            if (y < h / 2) {
                r = x * 255 / (w - 1);
                g = y * 255 / (h / 2 - 1);
                b = 255 - (x * 255 / (w - 1));
            } else {
                static const int patches[][3] = {{255, 255, 255}, {0, 0, 0},    {255, 0, 0},  {0, 255, 0},
                                                 {0, 0, 255},    {255, 255, 0}, {10, 12, 30}, {245, 140, 15}};
                // Patches are 16 pixels wide and the eight repeat every 128, so a 256-pixel row
                // holds each twice.
                const int *c = patches[(x / 16) % 8];
                r = c[0], g = c[1], b = c[2];
                if (y >= h * 3 / 4) {  // translucent, premultiplied
                    a = 128;
                    // Adding 127 rounds to nearest: 245 at alpha 128 gives 31487 / 255, stored as
                    // 123. No colour ends up above its alpha, as premultiplied pixels require.
                    r = (r * a + 127) / 255, g = (g * a + 127) / 255, b = (b * a + 127) / 255;
                }
            }
            p[0] = uchar(b), p[1] = uchar(g), p[2] = uchar(r), p[3] = uchar(a);
        }
    return bgra;
}

} // namespace

TEST(Conversion, UyvyAgreesWithFfmpeg)
{
    const QString ffmpeg = test::findProgram("ffmpeg");
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg not installed";
    // The width is even because UYVY stores pixels in pairs that share their chroma.
    const int w = 256, h = 64;
    const auto bgra = testPicture(w, h);
    const QString folder = test::freshFolder("uyvy");
    {
        // The inner scope closes the file, so all its bytes are written before ffmpeg reads it.
        QFile in(folder + "/in.bgra");
        ASSERT_TRUE(in.open(QIODevice::WriteOnly));
        in.write(reinterpret_cast<const char *>(bgra.data()), qint64(bgra.size()));
    }
    QProcess process;
    process.start(ffmpeg, {"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s",
                           QString("%1x%2").arg(w).arg(h), "-i", folder + "/in.bgra", "-vf",
                           "scale=out_color_matrix=bt709:out_range=tv", "-pix_fmt", "uyvy422", "-f", "rawvideo",
                           folder + "/out.uyvy"});
    ASSERT_TRUE(process.waitForFinished(120'000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    QFile out(folder + "/out.uyvy");
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray expected = out.readAll();
    // Two bytes a pixel, 32768 in all; the comparison below indexes both buffers up to this size.
    ASSERT_EQ(expected.size(), w * h * 2);

    std::vector<uchar> ours(size_t(w) * h * 2);
    conversion::bgraToUyvy(bgra.data(), w * 4, ours.data(), w * 2, w, h);
    int worstY = 0, worstC = 0;
    for (int i = 0; i < w * h * 2; ++i) {
        // The cast to uchar matters: where char is signed, a byte of 235 would read as -21. Odd
        // bytes are luma and even ones chroma, and each kind has its own tolerance.
        const int diff = std::abs(int(ours[size_t(i)]) - int(uchar(expected[i])));
        (i % 2 ? worstY : worstC) = std::max(i % 2 ? worstY : worstC, diff);
    }
    EXPECT_LE(worstY, 1);
    EXPECT_LE(worstC, 2);
}

TEST(Conversion, KeyGivesAlphaAsLuma)
{
    // Alphas 0, 128 and 255. The last pixel's colour, 10, 200, 30, must leave no trace: its key is
    // plain white.
    const uchar src[] = {0, 0, 0, 0, 64, 64, 64, 128, 10, 200, 30, 255};
    uchar dst[12];
    conversion::alphaToLuma(src, 12, dst, 12, 3, 1);
    const uchar expected[] = {0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255};
    EXPECT_EQ(std::vector<uchar>(dst, dst + 12), std::vector<uchar>(expected, expected + 12));
}

TEST(Conversion, Unpremultiply)
{
    // Colour is divided by alpha and rounded: 32 at alpha 64 is 127.5, stored as 128. A pixel with
    // alpha 0 stays zero, with no division by it.
    uchar px[] = {128, 128, 128, 128, 0, 0, 0, 0, 10, 20, 30, 255, 64, 32, 0, 64};
    conversion::unpremultiply(px, 16, 4, 1);
    const uchar expected[] = {255, 255, 255, 128, 0, 0, 0, 0, 10, 20, 30, 255, 255, 128, 0, 64};
    EXPECT_EQ(std::vector<uchar>(px, px + 16), std::vector<uchar>(expected, expected + 16));
}

TEST(Conversion, VideoBlackWhenNothingIsOnAir)
{
    // A transparent frame and a missing one both reach a 4:2:2 device as
    // video black, never as zero bytes (green).
    ManualClock clock;
    Renderer renderer(clock, showLayers());
    // Starts as zeros so that a byte the renderer failed to write would show.
    std::vector<uchar> device(size_t(1920) * 1080 * 2, 0);
    renderer.renderOutput(device.data(), 1920, 1080, 3840);
    for (size_t i = 0; i < device.size(); i += 2) {
        ASSERT_EQ(device[i], 128) << i;
        ASSERT_EQ(device[i + 1], 16) << i;
    }
    std::vector<uchar> odd(size_t(16) * 3, 0);  // 7 pixels take 4 pairs
    conversion::fillUyvyBlack(odd.data(), 16, 7, 3);
    EXPECT_EQ(odd[0], 128);
    EXPECT_EQ(odd[1], 16);
    // Bytes 44 to 47 are the last pair of the third row, so this covers the eighth pixel, which
    // exists only to complete the pair.
    EXPECT_EQ(odd[46], 128);
    EXPECT_EQ(odd[47], 16);
}

TEST(Conversion, DeviceFramesPremultipliedOrStraight)
{
    ManualClock clock;
    Renderer renderer(clock, showLayers());
    test::showPage(renderer, qRgba(128, 128, 128, 128));  // 50 % white, premultiplied

    std::vector<uchar> bgra(size_t(1920) * 4 * 1080);
    renderer.renderOutput(bgra.data(), 1920, 1080, 1920 * 4);
    EXPECT_EQ(std::vector<uchar>(bgra.begin(), bgra.begin() + 4), (std::vector<uchar>{128, 128, 128, 128}));

    renderer.write([](GraphicsState &s) { s.premultipliedOutput = false; });
    clock.advance(1);
    renderer.renderOutput(bgra.data(), 1920, 1080, 1920 * 4);
    // 128 at alpha 128 becomes full 255 once the colour is no longer premultiplied; alpha itself
    // stays.
    EXPECT_EQ(std::vector<uchar>(bgra.begin(), bgra.begin() + 4), (std::vector<uchar>{255, 255, 255, 128}));

    // Wider device rows: copied row by row, the extra bytes kept.
    const int rowBytes = 1920 * 4 + 64;
    // The 7 marks bytes nobody should touch: the 64 at the end of each row.
    std::vector<uchar> wide(size_t(rowBytes) * 1080, 7);
    renderer.renderOutput(wide.data(), 1920, 1080, rowBytes);
    EXPECT_EQ(wide[size_t(rowBytes) * 5 + 3], 128);
    EXPECT_EQ(wide[size_t(rowBytes) * 5 + 1920 * 4], 7);
    EXPECT_EQ(wide[size_t(rowBytes) * 1080 - 1], 7);

    // The 4:2:2 path converts the premultiplied colour: 50 % white over black.
    std::vector<uchar> yuv(size_t(1920) * 2 * 1080);
    renderer.renderOutput(yuv.data(), 1920, 1080, 3840);
    EXPECT_EQ(yuv[0], 128);
    // About 126. Straight output is still switched on here, and converting that white of 255 would
    // give 235 instead.
    EXPECT_NEAR(yuv[1], 16 + 219 * 128 / 255.0, 1);
}
