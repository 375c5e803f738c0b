/*
 * Times three operations on football data: a full match to JSON text and back, putting a match on
 * air, and starting a banner fade. The JSON benchmark and the on-air write use the same large
 * match, built once before their loops. Both write benchmarks go through Renderer::write, which
 * hands the graphics state to a function that changes its SportsState part. They draw no frames,
 * so their times are those of the state change alone.
 */
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include "football/Match.h"
#include "football/SportsState.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"

#include <QJsonDocument>

using namespace tvx;

namespace {

// A full match: 30 players a side, 200 events, every record filled in.
Match fullMatch()
{
    Match m;
    for (Team *t : {&m.home, &m.away}) {
        t->crestPath = QStringLiteral("/show/escudos/time.png");
        t->coach = QStringLiteral("Técnico do time");
        for (int i = 1; i <= 30; ++i) {
            Player p;
            p.number = i;
            p.name = QStringLiteral("Jogador número %1").arg(i);
            p.position = i == 1 ? QStringLiteral("GOL") : QStringLiteral("MEI");
            p.starter = i <= 11;
            p.yellowCards = i % 3;
            t->players.push_back(p);
        }
    }
    for (int i = 0; i < 200; ++i) {
        MatchEvent e;
        // Walks the kinds with values 0 to 6 and alternates the two sides, so event 31 has kind 3
        // and side 1.
        e.kind = EventKind(i % 7);
        e.side = Side(i % 2);
        e.minute = QStringLiteral("%1' 2T").arg(i % 45 + 1);
        e.playerID = m.home.players[size_t(i % 30)].id;
        e.playerName = m.home.players[size_t(i % 30)].name;
        // Players are numbered from 1 and indexed from 0, so this matches the player taken above:
        // event 31 names index 1, number 2.
        e.playerNumber = i % 30 + 1;
        // Only substitutions carry the outgoing player and the extra pairs, so these events make
        // the longest records.
        if (e.kind == EventKind::substitution) {
            e.outName = QStringLiteral("Saiu");
            e.outNumber = 5;
            e.extraSubs = {{QStringLiteral("Entra"), 12, QStringLiteral("Sai"), 13}};
        }
        m.events.push_back(e);
    }
    m.homePens = {true, false, true};
    m.awayPens = {true, true};
    m.clockStartedAt = QDateTime::currentDateTimeUtc();
    m.theme.goalSoundPath = QStringLiteral("/show/vinhetas/gol.wav");
    m.theme.placements.insert(QStringLiteral("banner"), Placement{0.5, 0.8, 1.1});
    return m;
}

// Writing the match as JSON text and reading it back.
void matchJsonRoundTrip(benchmark::State &state)
{
    const Match match = fullMatch();
    for (auto _ : state) {
        // Building the JSON tree, writing the text, parsing it and rebuilding the match are timed
        // as one figure; a slowdown here does not say which step caused it.
        const QByteArray text = QJsonDocument(match.toJson()).toJson(QJsonDocument::Compact);
        const Match back = Match::fromJson(QJsonDocument::fromJson(text).object());
        benchmark::DoNotOptimize(back.events.size());
    }
}
BENCHMARK(matchJsonRoundTrip)->Unit(benchmark::kMillisecond);

// The whole of one football on-air write runs under the renderer's lock: the
// time per iteration is how long a frame producer could be kept waiting.
void footballOnAirWrite(benchmark::State &state)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    const bool editOpen = state.range(0) != 0;
    // The edit is opened once, before the timing, and stays open during every write. Its function
    // carries over only crawlText, which the writes below do not touch.
    if (editOpen)
        renderer.beginEdit(Renderer::EditSpec{[](const GraphicsState &from, GraphicsState &to) {
                               to.crawlText = from.crawlText;
                           },
                                              {}},
                           0.5);
    // Shared and built ahead, so a write assigns a pointer and does not copy the players and 200
    // events while holding the lock.
    auto match = std::make_shared<const Match>(fullMatch());
    for (auto _ : state) {
        renderer.write([&match](GraphicsState &s) { s.edit<SportsState>().match = match; });
    }
    state.SetLabel(editOpen ? "edição aberta" : "sem edição");
}
BENCHMARK(footballOnAirWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A fade write of the football layers (banner entrance), for comparison.
void footballFadeWrite(benchmark::State &state)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    SportsBanner banner;
    banner.title = QStringLiteral("GOL");
    double t = 0;
    for (auto _ : state) {
        renderer.write([&](GraphicsState &s) {
            s.edit<SportsState>().bannerData = banner;
            // Reset first, so that each pass starts the same entrance from a new Fade and not from
            // the one left by the pass before.
            s.edit<SportsState>().banner = Fade{};
            s.edit<SportsState>().banner.go(1, t, 1.0);
        });
        // Moves the start on by 0.001 each pass, so successive fades do not begin at the same
        // time.
        t += 0.001;
    }
}
BENCHMARK(footballFadeWrite)->Unit(benchmark::kMicrosecond);

} // namespace

TVX_BENCHMARK_MAIN();
