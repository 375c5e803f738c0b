// Switching pages once every page exists: the stored page written, the
// shown page and inspector swapped, and (argument 1) the window painted;
// argument 2 paints without switching, to tell the two costs apart;
// argument 3 switches and lets the event loop paint, as a click does (an
// immediate repaint paints the new page's scrolled parts twice, and a
// repaint of what was just painted skips them).
// Target: 16 ms, with no page built on the way. The counters give the
// median, p95 and p99 of all switches and the mean real time of a switch to
// each page, so one heavy page shows.
#include "window/ContentView.h"
#include "window/KeepAlivePages.h"
#include "window/MainWindow.h"
#include "window/TavrixelApp.h"
#include "window/ViewSettings.h"

#include "BenchApplication.h"
#include "graphics/BenchSupport.h"

#include "BenchMain.h"
#include "LaunchedApp.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QWindow>

#include <array>
#include <chrono>
#include <vector>

namespace {

using tvx::bench::settle;
using tvx::bench::waitUntilExposed;

void SwitchPage(benchmark::State &state)
{
    benchApplication();
    tvx::bench::LaunchedApp launched;
    tvx::TavrixelApp &app = launched.app;
    tvx::MainWindow &window = *app.window();
    auto *content = window.findChild<tvx::ContentView *>();
    if (!waitUntilExposed(&window, 20000))
        state.SkipWithError("the window never showed");
    // Every page and inspector made by the start-up sequence.
    if (!settle([&] {
            for (tvx::AppPage p : tvx::allPages)
                if (!content->pages()->visited(p) || !content->inspectors()->visited(p))
                    return false;
            return true;
        }))
        state.SkipWithError("the pages were never all made");
    int built = 0;
    QObject::connect(content->pages(), &tvx::KeepAlivePages::created, [&] { ++built; });
    size_t turn = 0;
    std::array<double, tvx::allPages.size()> spent{};
    std::array<int, tvx::allPages.size()> turns{};
    std::vector<double> switches;
    for (auto _ : state) {
        const size_t index = turn % tvx::allPages.size();
        const auto start = std::chrono::steady_clock::now();
        // 2: the paint alone, on the page already shown, for comparison.
        if (state.range(0) != 2) {
            app.viewSettings()->setPage(tvx::allPages[index]);
            ++turn;
        }
        if (state.range(0) == 3)
            QCoreApplication::processEvents();
        else if (state.range(0))
            window.repaint();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        spent[index] += ms;
        ++turns[index];
        switches.push_back(ms);
    }
    state.counters["paginas_feitas"] = built;
    state.counters["median_ms"] = quantile(switches, 0.5);
    state.counters["p95_ms"] = quantile(switches, 0.95);
    state.counters["p99_ms"] = quantile(switches, 0.99);
    for (size_t i = 0; i < spent.size(); ++i)
        if (turns[i] && state.range(0) != 2)
            state.counters[tvx::rawValue(tvx::allPages[i]).toStdString()] = spent[i] / turns[i];
    window.close();
    app.terminate();
}
BENCHMARK(SwitchPage)->Arg(1)->Arg(3)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(210)->UseRealTime();

} // namespace

TVX_BENCHMARK_MAIN();
