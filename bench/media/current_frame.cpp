// currentFrame() when the player has no new frame: what every output pays
// on every tick between source frames. Reports the 99th percentile.

#include "BenchMedia.h"

#include "core/MediaClock.h"
#include "media/engine/MediaEngine.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

void BM_CurrentFrameWithoutNewFrame(benchmark::State &state)
{
    const QString clip = bench::media::hdClip();
    tvx::ManualClock clock;
    tvx::MediaEngine engine(clock);
    if (clip.isEmpty() || engine.loadVideo(clip, 1)) {
        state.SkipWithError("no clip");
        return;
    }
    benchmark::DoNotOptimize(engine.currentFrame().constBits());  // the one conversion
    std::vector<double> micros;
    micros.reserve(size_t(1) << 20);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const QImage image = engine.currentFrame();
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(image.constBits());
        micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p99_us"] = micros[size_t(double(micros.size() - 1) * 0.99)];
    state.counters["p50_us"] = micros[micros.size() / 2];
}
BENCHMARK(BM_CurrentFrameWithoutNewFrame)->Iterations(200000);

} // namespace

TVX_BENCHMARK_MAIN();
