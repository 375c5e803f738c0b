// Start-up to a shown main window with an empty state: the controller with
// every engine, the state file read (none there), the window and its menus.
// Target: under 1.5 s. The first round also pays for fonts and platform set-up
// that a fresh process pays once.
#include "window/MainWindow.h"
#include "window/TavrixelApp.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QWindow>

namespace {

QApplication &application()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    static QTemporaryDir home;
    if (!QApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        for (const char *sub : {"data", "config", "state", "cache"}) {
            QDir().mkpath(home.path() + "/" + sub);
            qputenv((QByteArray("XDG_") + QByteArray(sub).toUpper() + "_HOME").constData(),
                    (home.path() + "/" + sub).toUtf8());
        }
    }
    static QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return app;
}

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
    application();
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

BENCHMARK_MAIN();
