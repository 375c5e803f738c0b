/*
 * Times two paths of the operator desk with a large match loaded: a score button's click until the
 * score is read back from the renderer's state, and the copy of that state on its own. Each
 * benchmark builds its own desk before its loop, so loading the match and creating the view are
 * not timed. The desk joins a controller and a live view to a manual clock and scheduler, and both
 * loops read through the controller's renderer.
 */
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include "BenchApplication.h"
#include "controller/AppController.h"
#include "core/MediaClock.h"
#include "core/Scheduler.h"
#include "football/views/FootballLiveView.h"
#include "football/views/ScoreStepper.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "football/SportsState.h"

#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

using namespace tvx;

namespace {

// A full match: 40 players a side, 200 events.
Match fullMatch()
{
    Match m;
    for (Team *t : {&m.home, &m.away})
        for (int i = 1; i <= 40; ++i) {
            Player p;
            p.number = i;
            p.name = QStringLiteral("Jogador número %1").arg(i);
            p.starter = i <= 11;
            t->players.push_back(p);
        }
    // The players must be in place first, as each event takes its name from the home list: event
    // 47 gets kind 5, side 1, minute 3 and home player 8, at index 7.
    for (int i = 0; i < 200; ++i) {
        MatchEvent e;
        e.kind = EventKind(i % 7);
        e.side = Side(i % 2);
        e.minute = QStringLiteral("%1' 2T").arg(i % 45 + 1);
        e.playerName = m.home.players[size_t(i % 40)].name;
        e.playerNumber = i % 40 + 1;
        m.events.push_back(e);
    }
    return m;
}

struct Desk {
    Desk()
    {
        benchApplication();
        QSettings().setValue("control.enabled", false);
        AppController::Services services;
        services.scheduler = &scheduler;
        services.clock = &clock;
        services.stateFile = dir.path() + "/estado.json";
        // Answers yes at once, so a confirmation asked through this service cannot stall the run.
        services.confirm = [](const QString &, const QString &) { return true; };
        c = std::make_unique<AppController>(services);
        c->football().setMatch(fullMatch());
        view = std::make_unique<FootballLiveView>(c->footballController(), pageServices(*c));
    }
    // Members are destroyed in reverse order: the view goes before its controller, and the
    // controller before the clock and scheduler whose addresses it was given.
    QTemporaryDir dir;
    ManualClock clock{1000};
    ManualScheduler scheduler;
    std::unique_ptr<AppController> c;
    std::unique_ptr<FootballLiveView> view;
};

// From a press on the desk (the home score's plus or minus) to the score in
// the renderer's state, the desk's own redraw included.
void deskActionToRenderer(benchmark::State &state)
{
    Desk desk;
    auto *stepper = desk.view->findChildren<ScoreStepper *>().front();
    // Alternating plus and minus keeps the score between two neighbouring values, however many
    // iterations run.
    bool up = true;
    for (auto _ : state) {
        (up ? stepper->plus() : stepper->minus())->click();
        up = !up;
        benchmark::DoNotOptimize(desk.c->renderer()->snapshot().part<SportsState>().match->homeScore);
    }
}
BENCHMARK(deskActionToRenderer)->Unit(benchmark::kMillisecond);

// The copy of the graphics state a frame draws from, with a full match on.
void stateCopyWithFullMatch(benchmark::State &state)
{
    Desk desk;
    desk.c->footballController().toggleScorebug();
    for (auto _ : state)
        benchmark::DoNotOptimize(desk.c->renderer()->snapshot());
}
BENCHMARK(stateCopyWithFullMatch)->Unit(benchmark::kMicrosecond);

} // namespace

TVX_BENCHMARK_MAIN();
