// Mixing 16 stereo channels for 10 ms (480 frames at 48 kHz): target ≤ 50 µs.

#include "audio/AudioMixer.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace tvx;

namespace {

struct Fixture {
    AudioMixer mixer;
    std::vector<QString> keys;
    std::vector<std::vector<float>> block;

    // With drift each source runs 2 % fast and sits above its target, so every
    // pull reads its buffer 0.05 % fast, each sample on a line between two.
    explicit Fixture(int channels, bool drift)
        : block(2, std::vector<float>(drift ? 489 : 480))
    {
        std::vector<AudioChannel> list;
        for (int c = 0; c < channels; ++c) {
            AudioChannel ch;
            ch.deviceID = QStringLiteral("fonte-%1").arg(c);
            ch.gainDB = -3;
            ch.pan = c % 2 ? 0.3 : -0.3;
            list.push_back(ch);
            keys.push_back(ch.deviceID);
        }
        mixer.configure(list, -1, false, true, -1);
        for (size_t i = 0; i < block[0].size(); ++i)
            block[0][i] = block[1][i] = 0.3f * float(std::sin(double(i) * 0.13));
        // Fill to the target, or well above it so drift correction resamples every pull.
        for (int k = 0; k < (drift ? 10 : 5); ++k)
            pushAll();
    }
    void pushAll()
    {
        for (const QString &k : keys)
            mixer.push(k, block);
    }
};

void BM_Pull16Stereo(benchmark::State &state)
{
    Fixture f(16, state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        f.pushAll();
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.mixer.pull(480));
    }
}

void BM_PushAndPull16Stereo(benchmark::State &state)
{
    Fixture f(16, false);
    for (auto _ : state) {
        f.pushAll();
        benchmark::DoNotOptimize(f.mixer.pull(480));
    }
}

} // namespace

BENCHMARK(BM_Pull16Stereo)->Arg(0)->Arg(1)->ArgName("drift")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PushAndPull16Stereo)->Unit(benchmark::kMicrosecond);

TVX_BENCHMARK_MAIN();
