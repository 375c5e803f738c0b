// What the application costs doing nothing: the main window shown with an
// empty show (both monitors of the studio strip on screen), then the
// process's CPU time over a quiet stretch, as a share of one core; beside it
// a bare widgets window for the same stretch in the same run. Target: under
// 3 %. TVX_BENCH_SECONDS sets the stretch (20 s by default).
#include "BenchApplication.h"
#include "BenchMain.h"
#include "LaunchedApp.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <sys/resource.h>

namespace {

using tvx::bench::waitUntilExposed;

int seconds()
{
    const int s = qEnvironmentVariableIntValue("TVX_BENCH_SECONDS");
    return s > 0 ? s : 20;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The share of one core the process used while its event loop ran for `ms`.
double idleShare(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);  // settle after the first pictures
    loop.exec();
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return 100.0 * (cpuSeconds() - cpu0) / (double(wall.nsecsElapsed()) / 1e9);
}

void AppIdle(benchmark::State &state)
{
    benchApplication();
    for (auto _ : state) {
        tvx::bench::LaunchedApp launched;
        tvx::TavrixelApp &app = launched.app;
        if (!waitUntilExposed(app.window())) {
            state.SkipWithError("the window never showed");
            break;
        }
        state.counters["cpu_percent"] = idleShare(seconds() * 1000);
        app.window()->close();
        app.terminate();
    }
}
BENCHMARK(AppIdle)->Unit(benchmark::kSecond)->Iterations(1);

void BareWindowIdle(benchmark::State &state)
{
    benchApplication();
    for (auto _ : state) {
        QLabel window(QStringLiteral("Tavrixel"));
        window.resize(1280, 720);
        window.show();
        if (!waitUntilExposed(&window)) {
            state.SkipWithError("the window never showed");
            break;
        }
        state.counters["cpu_percent"] = idleShare(seconds() * 1000);
    }
}
BENCHMARK(BareWindowIdle)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

TVX_BENCHMARK_MAIN();
