// The rate at which the simulated DeckLink input delivers 1080p29.97 while
// each callback costs some time (the conversion a real feed does in it):
// frames per second over two seconds, against the format's 29.97.

#include "DeckLinkBridge/DeckLinkDriver.h"
#include "DeckLinkBridge/DeckLinkInputBridge.h"
#include "DeckLinkBridge/SimulatedDeckLink.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The count is atomic because the callback raises it while the benchmark's thread reads it. The
// cost is set before the input starts and not changed after.
struct Counter {
    std::atomic<int> frames{0};
    std::chrono::microseconds cost{0};
};

void countFrame(void *context, const std::int16_t *, std::int32_t, std::int32_t)
{
    auto *c = static_cast<Counter *>(context);
    // Spins instead of sleeping, so the callback keeps its thread busy as a conversion would and
    // does not overshoot by a sleep's wake-up delay.
    const auto until = Clock::now() + c->cost;
    while (Clock::now() < until) {
    }
    ++c->frames;
}

void BM_SimulatedInputRate(benchmark::State &state)
{
    const dlb::FourCC mode = dlb::fourcc("Hp29");
    auto driver = std::make_shared<dlb::SimulatedDriver>(1);
    // A tiny picture keeps the cost of the pixels negligible beside the cost set below.
    driver->device(0)->setPictureSize(16, 8);
    driver->device(0)->setSignal(mode);
    dlb::setDriver(driver);
    dlb_input_refresh();
    Counter counter;
    // Even 20000 µs fits in the 33.37 ms frame interval. If the cost were added to the interval
    // instead of absorbed by it, the rate would fall to about 18.7.
    counter.cost = std::chrono::microseconds(state.range(0));
    double fps = 0;
    for (auto _ : state) {
        char err[256] = {};
        if (!dlb_input_start(0, mode, nullptr, &countFrame, &counter, err, sizeof err)) {
            state.SkipWithError(err);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // past the start
        const int first = counter.frames.load();
        const auto from = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const int last = counter.frames.load();
        const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
        dlb_input_stop(0);
        // Divides by the time that really passed, as a sleep may run over: 60 frames in 2.002 s
        // give 29.97.
        fps = (last - first) / seconds;
    }
    state.counters["fps"] = fps;
    state.counters["target"] = 30000.0 / 1001.0;
    dlb::setDriver(nullptr);
}
BENCHMARK(BM_SimulatedInputRate)->Arg(0)->Arg(5000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

TVX_BENCHMARK_MAIN();
