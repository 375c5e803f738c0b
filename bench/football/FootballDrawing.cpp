// The football layers at 1080p on one render thread: a standing frame
// (scorebug, line-up ticker and a card banner; target p95 ≤ 2 ms, and no
// glass card rendered again after the first frame) and a full-screen goal
// frame (target p99 ≤ 6 ms), as it was and with the goal's pieces prepared
// ahead as the desk does. Each against one full-frame QPainter::drawImage
// timed in the same run, so the figures read on any machine.

#include "graphics/BenchSupport.h"

#include "football/SportsState.h"
#include "football/drawing/FootballPreparer.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"

#include <benchmark/benchmark.h>

#include <QPainter>

#include <chrono>
#include <functional>
#include <thread>

using namespace tvx;

namespace {

Match match()
{
    Match m;
    m.home.name = QStringLiteral("Esporte Clube Mandante");
    m.home.short_ = QStringLiteral("MAN");
    m.away.name = QStringLiteral("Visitante Futebol Clube");
    m.away.short_ = QStringLiteral("VIS");
    for (Team *t : {&m.home, &m.away}) {
        t->coach = QStringLiteral("Técnico do Time");
        for (int i = 1; i <= 18; ++i) {
            Player p;
            p.number = i;
            p.name = QStringLiteral("Jogador %1").arg(i);
            p.starter = i <= 11;
            p.captain = i == 10;
            t->players.push_back(p);
        }
    }
    m.homeScore = 2;
    m.awayScore = 1;
    m.period = MatchPeriod::second;
    m.stoppage = 3;
    m.clockRunning = true;
    m.clockStartedAt = QDateTime::currentDateTimeUtc();
    return m;
}

GraphicsState standingFrame()
{
    const Match m = match();
    MatchEvent card;
    card.kind = EventKind::yellow;
    card.side = Side::away;
    card.playerName = QStringLiteral("Zagueiro");
    card.playerNumber = 4;
    card.minute = QStringLiteral("67'");
    GraphicsState s;
    s.edit<SportsState>().match = std::make_shared<const Match>(m);
    const Fade on{1, 1, 0, 0};
    s.edit<SportsState>().scorebug = on;
    s.edit<SportsState>().ticker = on;
    s.edit<SportsState>().tickerSegments = lineupTickerSegments(m);
    s.edit<SportsState>().banner = on;
    s.edit<SportsState>().bannerData = eventBanner(m, card);
    return s;
}

GraphicsState goalFrame()
{
    Match m = match();
    m.theme.goalStyle = GoalAnimStyle::fullscreen;
    GraphicsState s;
    s.edit<SportsState>().match = std::make_shared<const Match>(m);
    s.edit<SportsState>().goalAnimStart = 100;
    return s;
}

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Frames at 60 per second from media time 100, each timed beside one
// full-frame image draw into the same picture.
void run(benchmark::State &state, const GraphicsState &s, double span, double q,
         const std::function<void(Renderer &)> &before = {})
{
    ensureGuiApp();
    Renderer renderer{MediaClock::system(), showLayers()};
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    if (before)
        before(renderer);
    QImage picture(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(40, 90, 160, 200));
    frame.fill(Qt::transparent);
    renderer.draw(frame, s, 100);
    const quint64 missesAfterFirst = Renderer::layerCache().misses();
    std::vector<double> draws, copies;
    int i = 1;
    for (auto _ : state) {
        const double time = 100 + std::fmod(i / 60.0, span);
        frame.fill(Qt::transparent);
        auto start = Clock::now();
        renderer.draw(frame, s, time);
        draws.push_back(msSince(start));
        start = Clock::now();
        {
            QPainter p(&frame);
            p.drawImage(0, 0, picture);
        }
        copies.push_back(msSince(start));
        benchmark::DoNotOptimize(frame.constBits());
        ++i;
    }
    const QString name = QStringLiteral("p%1").arg(int(q * 100));
    state.counters[(name + "_ms").toStdString()] = quantile(draws, q);
    state.counters[(name + "_drawImage_ms").toStdString()] = quantile(copies, q);
    state.counters["median_ms"] = quantile(draws, 0.5);
    state.counters["glass_misses"] = double(Renderer::layerCache().misses() - missesAfterFirst);
}

// Ten seconds of a standing scorebug, ticker and banner: the ticker scrolls,
// the clock runs, nothing else changes.
void BM_FootballStandingFrame(benchmark::State &state)
{
    run(state, standingFrame(), 1e9, 0.95);
}
BENCHMARK(BM_FootballStandingFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

// The full-screen goal animation over and over, every frame of its run.
void BM_FootballGoalFrame(benchmark::State &state)
{
    run(state, goalFrame(), 3.4, 0.99);
}
BENCHMARK(BM_FootballGoalFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

// The same, with the goal's pieces drawn ahead as the desk does when the
// goal is scored, on another thread, with every cached picture dropped first.
void BM_FootballGoalFramePrepared(benchmark::State &state)
{
    const GraphicsState s = goalFrame();
    run(state, s, 3.4, 0.99, [&](Renderer &renderer) {
        Renderer::layerCache().clear();
        std::thread([&] { prepareGoalAnimation(renderer, *s.part<SportsState>().match, Side::home, QSize(1920, 1080)); }).join();
    });
}
BENCHMARK(BM_FootballGoalFramePrepared)->Iterations(600)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return runDrawingBenchmarks(argc, argv); }
