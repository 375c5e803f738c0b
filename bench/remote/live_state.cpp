// Building and writing the live-state document that answers every remote
// request, for a large show: 300 rundown items, 60 players, 100 match
// events. Target: median ≤ 2 ms on the window's thread.
#include "controller/AppController.h"
#include "controller/ControlController.h"
#include "core/Scheduler.h"

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace {

std::unique_ptr<tvx::AppController> largeShow(tvx::ManualScheduler &scheduler)
{
    using namespace tvx;
    benchApplication();
    AppController::Services services;
    services.scheduler = &scheduler;
    services.stateFile = QDir::tempPath() + "/tavrixel-bench-estado-remoto.json";
    services.confirm = [](const QString &, const QString &) { return true; };
    auto c = std::make_unique<AppController>(services);

    std::vector<LowerThird> rundown;
    for (int i = 1; i <= 300; ++i) {
        LowerThird item;
        item.title = QStringLiteral("Pessoa %1").arg(i);
        item.subtitle = QStringLiteral("Cargo / função %1").arg(i);
        rundown.push_back(item);
    }
    c->lowerThirds().setRundown(rundown);
    c->lowerThirds().setSelection(rundown[41].id);
    c->lowerThirds().setOnAirID(rundown[40].id);

    Match m = c->football().match();
    for (Side side : {Side::home, Side::away}) {
        m.team(side).players.clear();
        for (int i = 1; i <= 30; ++i) {
            Player p;
            p.number = i;
            p.name = QStringLiteral("Jogador %1").arg(i);
            p.starter = i <= 11;
            m.team(side).players.push_back(p);
        }
    }
    for (int i = 1; i <= 100; ++i) {
        MatchEvent e;
        e.kind = allCases<EventKind>()[size_t(i % 7)];
        e.side = i % 2 ? Side::home : Side::away;
        e.minute = QStringLiteral("%1'").arg(i % 90);
        e.playerName = QStringLiteral("Jogador %1").arg(i % 30 + 1);
        e.playerNumber = i % 30 + 1;
        e.outName = QStringLiteral("Jogador %1").arg(i % 11 + 1);
        e.outNumber = i % 11 + 1;
        if (e.kind == EventKind::red)
            e.playerID = m.team(e.side).players[size_t(i % 11)].id;
        m.events.push_back(e);
    }
    c->football().setMatch(m);
    c->football().setPickedPlayer({{Side::home, m.home.players[9].id}});
    return c;
}

void LiveStateDocument(benchmark::State &state)
{
    tvx::ManualScheduler scheduler;
    auto c = largeShow(scheduler);
    std::vector<double> ms;
    size_t bytes = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const QByteArray json = c->controlController().controlStateJSON({{QStringLiteral("ok"), true}});
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        bytes = size_t(json.size());
        benchmark::DoNotOptimize(json.data());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    state.counters["bytes"] = double(bytes);
    c->shutdown();
}
BENCHMARK(LiveStateDocument)->Iterations(500)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
