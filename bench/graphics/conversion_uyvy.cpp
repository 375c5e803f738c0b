// BGRA → 8-bit 4:2:2 (UYVY, BT.709 video range) of one 1920 x 1080 frame:
// ours against libswscale set up as `ffmpeg -vf
// scale=out_color_matrix=bt709:out_range=tv -pix_fmt uyvy422` does it.

#include "graphics/OutputConversion.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int W = 1920, H = 1080;

// Builds a BGRA picture whose bytes vary across the frame: blue rises with x, green with y, and
// red repeats every 256 steps along x + y. At x = 960, y = 540 that gives 127, 127 and 220 (1500 &
// 255).
std::vector<uint8_t> testFrame()
{
    std::vector<uint8_t> bgra(size_t(W) * H * 4);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t *p = &bgra[(size_t(y) * W + x) * 4];
            p[0] = uint8_t(x * 255 / W);
            p[1] = uint8_t(y * 255 / H);
            p[2] = uint8_t((x + y) & 255);
            // The upper half is opaque and the lower half has alpha 128, so the input holds both
            // cases.
            p[3] = uint8_t(y < H / 2 ? 255 : 128);
        }
    return bgra;
}

void BM_OursBgraToUyvy(benchmark::State &state)
{
    const auto src = testFrame();
    // UYVY packs two pixels into four bytes, hence two bytes per pixel and a stride of W * 2 =
    // 3840.
    std::vector<uint8_t> dst(size_t(W) * H * 2);
    for (auto _ : state) {
        tvx::conversion::bgraToUyvy(src.data(), W * 4, dst.data(), W * 2, W, H);
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_OursBgraToUyvy)->Unit(benchmark::kMillisecond);

void BM_SwscaleBgraToUyvy(benchmark::State &state)
{
    const auto src = testFrame();
    std::vector<uint8_t> dst(size_t(W) * H * 2);
    // The context is made once, ahead of the loop, so only the conversion is timed.
    SwsContext *ctx = sws_getContext(W, H, AV_PIX_FMT_BGRA, W, H, AV_PIX_FMT_UYVY422, SWS_BICUBIC, nullptr,
                                     nullptr, nullptr);
    if (!ctx) {
        state.SkipWithError("no swscale context");
        return;
    }
    const int *bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Source range 1 is full and destination range 0 is video range; brightness 0 with contrast
    // and saturation at 1 << 16, which is 1.0 in 16.16 fixed point, leaves the picture unadjusted.
    sws_setColorspaceDetails(ctx, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    const uint8_t *srcPlanes[] = {src.data()};
    const int srcStrides[] = {W * 4};
    uint8_t *dstPlanes[] = {dst.data()};
    const int dstStrides[] = {W * 2};
    for (auto _ : state) {
        // Passes the whole frame as one slice, from row 0 for H rows.
        sws_scale(ctx, srcPlanes, srcStrides, 0, H, dstPlanes, dstStrides);
        benchmark::DoNotOptimize(dst.data());
    }
    sws_freeContext(ctx);
}
BENCHMARK(BM_SwscaleBgraToUyvy)->Unit(benchmark::kMillisecond);

// Writes a constant picture with no source to read, a reference point for the two conversions
// above.
void BM_VideoBlack(benchmark::State &state)
{
    std::vector<uint8_t> dst(size_t(W) * H * 2);
    for (auto _ : state) {
        tvx::conversion::fillUyvyBlack(dst.data(), W * 2, W, H);
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_VideoBlack)->Unit(benchmark::kMillisecond);

} // namespace

TVX_BENCHMARK_MAIN();
