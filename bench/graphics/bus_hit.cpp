// A graphics-bus request answered from the shared frame of its size.

#include "BenchSupport.h"

#include "core/MediaClock.h"
#include "graphics/renderer/GraphicsBus.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

using namespace tvx;

namespace {

void BM_BusHit(benchmark::State &state)
{
    ensureGuiApp();
    // Nothing moves this clock from 100, so all requests fall on the same instant.
    ManualClock clock(100);
    Renderer renderer(clock, showLayers());
    renderer.write([](GraphicsState &s) {
        s.crawlText = QStringLiteral("Letreiro de teste");
        s.crawl = Fade{1, 1, 0, 0};
    });
    // The single real render happens here, outside the timing, and its frame is held until the
    // function ends.
    auto first = renderer.bus().frame(1920, 1080);
    for (auto _ : state) {
        auto frame = renderer.bus().frame(1920, 1080);
        benchmark::DoNotOptimize(frame.get());
    }
    // A count other than one means the loop also timed drawing, so the result is marked as an
    // error.
    if (renderer.bus().renderCount() != 1)
        state.SkipWithError("the bus rendered again");
}
BENCHMARK(BM_BusHit)->Unit(benchmark::kMicrosecond);

} // namespace

TVX_BENCHMARK_MAIN();
