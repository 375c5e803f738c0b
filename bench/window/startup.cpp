// Start-up to a shown main window with an empty state: the controller with
// every engine, the state file read (none there), the window and its menus.
// Target: under 1.5 s. The first round also pays for fonts and platform set-up
// that a fresh process pays once.
#include "window/MainWindow.h"
#include "window/TavrixelApp.h"

#include "BenchApplication.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QWindow>

namespace {

bool waitUntilExposed(QWidget *window)
{
    QElapsedTimer waited;
    waited.start();
    while (!(window->windowHandle() && window->windowHandle()->isExposed())) {
        if (waited.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void StartupToShownWindow(benchmark::State &state)
{
    benchApplication();
    for (auto _ : state) {
        QTemporaryDir folder;
        tvx::AppController::Services services;
        services.stateFile = folder.path() + "/estado.json";
        tvx::TavrixelApp app(services);
        app.launch();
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
