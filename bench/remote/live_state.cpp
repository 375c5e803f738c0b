// Building and writing the live-state document that answers every remote
// request, for a large show: 300 rundown items, 60 players, 100 match
// events. Target: median ≤ 2 ms on the window's thread. Then a phone's poll
// at scale, 300 and 10,000 rundown items: the whole document against the
// entries changed since the revision the phone holds (the match clock
// running, so the document changes between polls), bytes and time.
#include "controller/AppController.h"
#include "controller/ControlController.h"
#include "core/Scheduler.h"

#include "BenchApplication.h"
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <vector>

namespace {

std::unique_ptr<tvx::AppController> largeShow(tvx::ManualScheduler &scheduler, int items = 300)
{
    using namespace tvx;
    benchApplication();
    AppController::Services services;
    services.scheduler = &scheduler;
    services.stateFile = QDir::tempPath() + "/tavrixel-bench-estado-remoto.json";
    services.confirm = [](const QString &, const QString &) { return true; };
    auto c = std::make_unique<AppController>(services);

    std::vector<LowerThird> rundown;
    for (int i = 1; i <= items; ++i) {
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

// One poll's answer: range(0) rundown items, range(1) 0 for the whole
// document (as every poll was answered before), 1 for the changes since the
// phone's revision.
void LiveStatePoll(benchmark::State &state)
{
    tvx::ManualScheduler scheduler;
    auto c = largeShow(scheduler, int(state.range(0)));
    const bool since = state.range(1) != 0;
    tvx::ControlController &control = c->controlController();
    QByteArray rev = QJsonDocument::fromJson(control.controlStateAnswer({})).object()["rev"].toString().toLatin1();
    std::vector<double> ms;
    double bytes = 0;
    int n = 0;
    for (auto _ : state) {
        tvx::Match m = c->football().match();
        m.homeScore = ++n % 10;  // a change between two polls
        c->football().setMatch(m);
        QElapsedTimer t;
        t.start();
        const QByteArray json = since ? control.controlStateAnswer(QString::fromLatin1(rev)) : control.controlStateJSON();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        bytes += double(json.size());
        if (since) {
            const qsizetype at = json.indexOf("\"rev\":\"") + 7;
            rev = json.mid(at, json.indexOf('"', at) - at);
        }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    state.counters["bytes"] = bytes / double(ms.size());
    c->shutdown();
}
BENCHMARK(LiveStatePoll)->ArgsProduct({{300, 10000}, {0, 1}})->Iterations(100)->Unit(benchmark::kMicrosecond);

} // namespace

TVX_BENCHMARK_MAIN();
