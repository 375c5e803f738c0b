// Opening a project with a long rundown while the app runs, to the window
// painted with the new list: the read, the apply and the rundown list.
// Target: 1,000 items within 150 ms.
#include "controller/AppController.h"
#include "window/MainWindow.h"
#include "window/TavrixelApp.h"

#include "BenchApplication.h"

#include "BenchMain.h"
#include "LaunchedApp.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QUrl>
#include <QWindow>

namespace {

using tvx::bench::settle;
using tvx::bench::waitUntilExposed;

std::vector<tvx::LowerThird> rundownOf(int64_t count, const QString &prefix)
{
    std::vector<tvx::LowerThird> items;
    for (int64_t i = 0; i < count; ++i)
        items.push_back({QUuid::createUuid(), QStringLiteral("%1 convidado %2").arg(prefix).arg(i),
                         QStringLiteral("Cargo %1").arg(i), {}});
    return items;
}

void OpenProjectWithLongRundown(benchmark::State &state)
{
    benchApplication();
    tvx::bench::LaunchedApp launched;
    tvx::TavrixelApp &app = launched.app;
    tvx::AppController &c = *app.controller();
    if (!waitUntilExposed(app.window(), 20000))
        state.SkipWithError("the window never showed");
    // Two projects of the same length with different items: each open
    // replaces the whole list.
    std::vector<QUrl> projects;
    for (const QString name : {QStringLiteral("A"), QStringLiteral("B")}) {
        c.lowerThirds().setRundown(rundownOf(state.range(0), name));
        const QUrl url = QUrl::fromLocalFile(launched.folder.path() + "/" + name + ".tavrixel");
        bool written = false;
        c.projectController().writeProject(url, [&](bool) { written = true; });
        settle([&] { return written; });
        projects.push_back(url);
    }
    size_t turn = 0;
    for (auto _ : state) {
        c.projectController().openProject(projects[turn++ % 2], false);
        QCoreApplication::processEvents(); // layout and paint of the new list
        app.window()->repaint();
    }
    state.counters["itens"] = double(state.range(0));
    app.terminate();
}
BENCHMARK(OpenProjectWithLongRundown)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// The list alone: a new rundown of the same length put into the open window
// (what opening a project asks of the rundown list), to the window painted.
void ReplaceLongRundownInTheWindow(benchmark::State &state)
{
    benchApplication();
    tvx::bench::LaunchedApp launched;
    tvx::TavrixelApp &app = launched.app;
    tvx::AppController &c = *app.controller();
    if (!waitUntilExposed(app.window(), 20000))
        state.SkipWithError("the window never showed");
    const std::vector<std::vector<tvx::LowerThird>> lists{rundownOf(state.range(0), QStringLiteral("A")),
                                                         rundownOf(state.range(0), QStringLiteral("B"))};
    size_t turn = 0;
    for (auto _ : state) {
        c.lowerThirds().setRundown(lists[turn++ % 2]);
        QCoreApplication::processEvents();
        app.window()->repaint();
    }
    app.terminate();
}
BENCHMARK(ReplaceLongRundownInTheWindow)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace

TVX_BENCHMARK_MAIN();
