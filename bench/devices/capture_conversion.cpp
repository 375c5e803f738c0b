// 8-bit 4:2:2 (Cb Y Cr Y, BT.709 video range) → BGRA of one 1920 x 1080
// DeckLink picture: ours against libswscale with the same matrix, both its
// fast path (as `ffmpeg -pix_fmt uyvy422 … -pix_fmt bgra` runs by default)
// and its exact path (accurate rounding, full chroma), in the same run.

#include "DeckLinkBridge/SimulatedDeckLink.h"
#include "devices/InputConversion.h"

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

void BM_OursUyvyToBgra(benchmark::State &state)
{
    const auto src = dlb::SimulatedDevice::testPicture422(W, H, 7);
    std::vector<uint8_t> dst(size_t(W) * H * 4);
    for (auto _ : state) {
        tvx::conversion::uyvyToBgra(src.data(), W * 2, dst.data(), W * 4, W, H);
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_OursUyvyToBgra)->Unit(benchmark::kMillisecond);

void swscale(benchmark::State &state, int flags)
{
    const auto src = dlb::SimulatedDevice::testPicture422(W, H, 7);
    std::vector<uint8_t> dst(size_t(W) * H * 4);
    SwsContext *ctx = sws_getContext(W, H, AV_PIX_FMT_UYVY422, W, H, AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
    const int *bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(ctx, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
    const uint8_t *srcPlanes[] = {src.data()};
    const int srcStrides[] = {W * 2};
    uint8_t *dstPlanes[] = {dst.data()};
    const int dstStrides[] = {W * 4};
    for (auto _ : state) {
        sws_scale(ctx, srcPlanes, srcStrides, 0, H, dstPlanes, dstStrides);
        benchmark::DoNotOptimize(dst.data());
    }
    sws_freeContext(ctx);
}

void BM_SwscaleUyvyToBgra(benchmark::State &state) { swscale(state, SWS_BICUBIC); }
BENCHMARK(BM_SwscaleUyvyToBgra)->Unit(benchmark::kMillisecond);

void BM_SwscaleExactUyvyToBgra(benchmark::State &state)
{
    swscale(state, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT);
}
BENCHMARK(BM_SwscaleExactUyvyToBgra)->Unit(benchmark::kMillisecond);

} // namespace

TVX_BENCHMARK_MAIN();
