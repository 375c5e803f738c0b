// Each full-screen panel alone on a cleared 1920 x 1080 frame with warm
// caches, standing and entering, and each panel's first frame with cold
// caches, unprepared and prepared as the desk does when it is chosen. Drawn
// from inside a pool thread, where Qt keeps every fill on the drawing
// thread, as the outputs' renders do.

#include "graphics/BenchSupport.h"

#include "football/Match.h"
#include "football/SportsState.h"
#include "football/drawing/FootballPreparer.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QThreadPool>

#include <chrono>
#include <functional>
#include <string>

#include <time.h>
#include <future>

using namespace tvx;

namespace {

Match benchMatch()
{
    Match m;
    m.competition = QStringLiteral("Campeonato Estadual");
    m.venue = QStringLiteral("Estádio Municipal");
    m.dateText = QStringLiteral("15/12/2026");
    m.home.coach = QStringLiteral("Joaquim Ferreira");
    for (Team *t : {&m.home, &m.away}) {
        t->formation = QStringLiteral("4-3-3");
        for (int i = 1; i <= 18; ++i) {
            Player p;
            p.number = i;
            p.name = QStringLiteral("Jogador %1").arg(i);
            p.position = i == 1 ? QStringLiteral("GOL") : QString();
            p.starter = i <= 11;
            p.captain = i == 10;
            p.yellowCards = i == 4 ? 1 : 0;
            t->players.push_back(p);
        }
    }
    for (int i = 0; i < 5; ++i) {
        MatchEvent e;
        e.kind = i == 2 ? EventKind::penaltyGoal : EventKind::goal;
        e.side = Side(i % 2);
        e.minute = QStringLiteral("%1' 2T").arg(10 + i * 7);
        e.playerName = QStringLiteral("Artilheiro %1").arg(i);
        m.events.push_back(e);
    }
    m.homeScore = 3;
    m.awayScore = 2;
    m.homePens = {true, true, false, true, true};
    m.awayPens = {true, false, true, true};
    m.statsShowCards = true;
    return m;
}

GraphicsState panelState(SportsPanel kind, double value)
{
    GraphicsState s;
    s.edit<SportsState>().match = std::make_shared<const Match>(benchMatch());
    s.edit<SportsState>().panelKind = kind;
    s.edit<SportsState>().panel = Fade{value, value, -100, 0};
    return s;
}

// Runs `body` on a thread of Qt's global pool and waits for it.
void onPoolThread(const std::function<void()> &body)
{
    std::promise<void> done;
    QThreadPool::globalInstance()->start([&] {
        body();
        done.set_value();
    });
    done.get_future().wait();
}

// The drawing thread's own processor time: on a shared machine the wall
// clock also counts the time other programs hold the core.
double threadMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Sample {
    double wall, cpu;
};

Sample drawMs(Renderer &renderer, QImage &frame, const GraphicsState &s, double time)
{
    frame.fill(Qt::transparent);
    const double cpu = threadMs();
    const auto start = std::chrono::steady_clock::now();
    renderer.draw(frame, s, time);
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
            threadMs() - cpu};
}

void report(benchmark::State &state, const std::vector<Sample> &all, const char *top, double q)
{
    std::vector<double> wall, cpu;
    for (const Sample &s : all) {
        wall.push_back(s.wall);
        cpu.push_back(s.cpu);
    }
    state.counters["median_ms"] = quantile(wall, 0.5);
    state.counters[std::string(top) + "_ms"] = quantile(wall, q);
    state.counters["cpu_median_ms"] = quantile(cpu, 0.5);
    state.counters[std::string("cpu_") + top + "_ms"] = quantile(cpu, q);
}

// `moving`: the fade value walks through the entry, so every element moves.
void run(benchmark::State &state, SportsPanel kind, bool moving)
{
    ensureGuiApp();
    Renderer renderer{MediaClock::system(), showLayers()};
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    auto valueAt = [&](int i) { return moving ? 0.3 + 0.7 * (i % 60) / 59.0 : 1.0; };
    std::vector<Sample> all;
    onPoolThread([&] {
        for (int i = 0; i < 120; ++i)
            drawMs(renderer, frame, panelState(kind, valueAt(i)), 100);
        int i = 0;
        for (auto _ : state) {
            const GraphicsState s = panelState(kind, valueAt(i++));
            all.push_back(drawMs(renderer, frame, s, 100));
            benchmark::DoNotOptimize(frame.constBits());
        }
    });
    report(state, all, "p95", 0.95);
}

void BM_PanelStanding(benchmark::State &state)
{
    run(state, SportsPanel(state.range(0)), false);
}
BENCHMARK(BM_PanelStanding)->DenseRange(0, 7)->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_PanelEntering(benchmark::State &state)
{
    run(state, SportsPanel(state.range(0)), true);
}
BENCHMARK(BM_PanelEntering)->DenseRange(0, 7)->Iterations(300)->Unit(benchmark::kMillisecond);

// A panel's first frame on air with every cached picture and typeset line
// dropped before it: `prepared` as the desk runs it, the panel's pieces
// drawn by the preparer on another thread when the panel was chosen.
void firstFrame(benchmark::State &state, SportsPanel kind, bool prepared)
{
    ensureGuiApp();
    Renderer renderer{MediaClock::system(), showLayers()};
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const GraphicsState s = panelState(kind, 1);
    std::vector<Sample> all;
    onPoolThread([&] { drawMs(renderer, frame, s, 100); });  // fonts made once per process
    for (auto _ : state) {
        Renderer::layerCache().clear();
        if (prepared)
            prepareSportsPanel(renderer, *s.part<SportsState>().match, kind, frame.size());
        onPoolThread([&] {
            Renderer::lineCache().clear();
            all.push_back(drawMs(renderer, frame, s, 100));
        });
    }
    report(state, all, "max", 1.0);
}

void BM_PanelFirstFrame(benchmark::State &state)
{
    firstFrame(state, SportsPanel(state.range(0)), false);
}
BENCHMARK(BM_PanelFirstFrame)->DenseRange(0, 7)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_PanelFirstFramePrepared(benchmark::State &state)
{
    firstFrame(state, SportsPanel(state.range(0)), true);
}
BENCHMARK(BM_PanelFirstFramePrepared)->DenseRange(0, 7)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

TVX_BENCHMARK_MAIN();
