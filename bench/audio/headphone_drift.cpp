// How the headphone output's drift correction behaves over ten simulated
// minutes: the mixer's 10 ms blocks (steady, or in the bursts a loaded
// machine gives), against a device pulling 240, 256 or 480 frames on a clock
// 0.1 % fast or slow. Reports the underruns and the share of device blocks
// whose pitch was bent by the correction (0.1 % of drift needs about 5 %).

#include "audio/MonitorOutput.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using namespace tvx;

class NoDevice final : public HeadphoneSink {
public:
    std::optional<QString> open(const QString &, Render, std::function<void()>) override { return std::nullopt; }
    void close() override {}
};

void BM_HeadphoneDrift(benchmark::State &state)
{
    const int pull = int(state.range(0));
    const double rate = 48000 * (state.range(1) > 0 ? 1.001 : 0.999);
    const bool bursty = state.range(2) != 0;
    double underruns = 0, bent = 0;
    for (auto _ : state) {
        ManualClock clock{0};
        MonitorOutput out{std::make_unique<NoDevice>(), clock};
        out.start(QStringLiteral("fones"));
        const std::vector<float> block(480, 0.25f);
        std::vector<float> l(static_cast<size_t>(pull)), r(static_cast<size_t>(pull));
        const int burst[] = {1, 2, 0, 3, 0, 0, 1, 1, 2, 0};
        long owed = 3, bentBlocks = 0, renders = 0;
        double nextTick = 0, nextPull = 0.0025;
        for (int tick = 0; nextTick < 600;) {
            if (nextTick <= nextPull) {
                clock.set(nextTick);
                owed += 1;
                const long now = bursty ? std::min<long>(owed, burst[tick % 10] + (owed > 3 ? 1 : 0)) : owed;
                for (long i = 0; i < now; ++i)
                    out.push(block, block);
                owed -= now;
                ++tick;
                nextTick += 0.010;
            } else {
                clock.set(nextPull);
                const int before = out.queued();
                out.render(pull, l.data(), r.data());
                if (nextPull > 1 && before >= pull) {
                    ++renders;
                    bentBlocks += before - out.queued() != pull;
                }
                nextPull += pull / rate;
            }
        }
        underruns = out.underruns();
        bent = 100.0 * double(bentBlocks) / double(std::max(renders, 1L));
    }
    state.counters["underruns"] = underruns;
    state.counters["bent_pct"] = bent;
}
// pull frames, clock fast (1) or slow (0), bursty pushes (1) or steady (0)
BENCHMARK(BM_HeadphoneDrift)
    ->Args({240, 1, 1})->Args({240, 0, 1})->Args({256, 1, 1})->Args({240, 1, 0})
    ->Args({480, 1, 0})->Args({480, 0, 0})
    ->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TVX_BENCHMARK_MAIN();
