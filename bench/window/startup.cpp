// Start-up to a shown main window with an empty state: the controller with
// every engine, the state file read (none there), the window and its menus.
// Target: under 1.5 s. The first round also pays for fonts and platform set-up
// that a fresh process pays once.
#include "BenchApplication.h"
#include "BenchMain.h"
#include "LaunchedApp.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

using tvx::bench::waitUntilExposed;

void StartupToShownWindow(benchmark::State &state)
{
    benchApplication();
    for (auto _ : state) {
        tvx::bench::LaunchedApp launched;
        tvx::TavrixelApp &app = launched.app;
        if (!waitUntilExposed(app.window()))
            state.SkipWithError("the window never showed");
        state.PauseTiming();
        app.window()->close();
        app.terminate();
        state.ResumeTiming();
    }
}
BENCHMARK(StartupToShownWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

TVX_BENCHMARK_MAIN();
