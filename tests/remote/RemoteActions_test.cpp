/*
 * Drives a show through the remote action catalog and checks what an accepted action leaves
 * behind, and that a refused one leaves nothing behind. One fixture fills the show with known
 * lists on clocks the test moves; the other starts from the defaults and is rebuilt between the
 * rows of its table. Requests go through run, which tells yes or no, or through dispatch, which
 * adds a status and a reason: 400 for a parameter that cannot be read or names nothing, 404 for an
 * unknown action, 409 for one that cannot act now. Refusals are proved by comparing two snapshots
 * from everything(), taken before and after the call.
 */
#include "../audio/AudioTestSupport.h"
#include "audio/SoundBoard.h"
#include "church/ChurchGraphics.h"
#include "controller/ChurchController.h"
#include "controller/ControlController.h"
#include "controller/MediaController.h"
#include "football/SportsState.h"
#include "graphics/ltops_support.h"
#include "media/engine/MediaEngine.h"
#include "remote/ControlCatalog.h"

#include "controller/OutputsController.h"
#include "controller/StreamController.h"
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QScreen>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace tvx;
using Params = QHash<QString, QString>;

namespace tvx::test {

// Everything a refused action must leave as it was, and an action that ran
// must have changed.
QByteArray everything(AppController &c)
{
    // The saved state by itself would miss what is on air, the shown page, and a save requested
    // without a changed value, so these are added under keys of their own.
    QJsonObject all = c.currentState().toJson();
    QJsonObject live = QJsonDocument::fromJson(c.controlController().controlStateJSON()).object();
    // The time of day moves on its own; no action sets it.
    live.remove("time");
    all.insert("~live", live);
    all.insert("~page", c.controlController().shownPage());
    all.insert("~saves", c.saveGeneration());
    // QJsonObject keeps its keys sorted, so two snapshots with the same content give the same
    // bytes and can be compared with ==.
    return QJsonDocument(all).toJson(QJsonDocument::Compact);
}

} // namespace tvx::test

namespace {

// A show with something in every list: four lower thirds, three sources,
// two channels, three pictures in the playlist, three verses, two squads
// of 14 and the stings, on a wall clock the test moves.
class Remote : public test::ControllerFixture {
public:
    // The table rows reach the show through these.
    using ControllerFixture::advance;
    using ControllerFixture::c;
    using ControllerFixture::idAt;
    using ControllerFixture::now;
    using ControllerFixture::onAir;

    // Builds the controller here instead of calling the base SetUp, because the confirmation hook,
    // the sound board and the wall clock must be passed in when it is constructed.
    void SetUp() override
    {
        // Stored before the controller is constructed, so the setting is already in place for
        // anything that reads it at start. The tests call the controller directly and need no
        // connection.
        QSettings().setValue("control.enabled", false);
        AppController::Services services;
        services.scheduler = &scheduler;
        services.clock = &clock;
        services.stateFile = test::freshFolder("estado-remoto") + "/estado.json";
        // Questions are answered yes unless a test installs confirmHook. The hook is looked up at
        // the time of the question, so a test can set it after the controller exists.
        services.confirm = [this](const QString &title, const QString &message) {
            return confirmHook ? confirmHook(title, message) : true;
        };
        services.soundBoard = &board;
        // Both readings of the wall clock are the test's, so a time an action
        // computes is the one the test expects.
        services.wallClock = [this] { return double(wall.toMSecsSinceEpoch()) / 1000.0; };
        c = std::make_unique<AppController>(services);
        c->wallClock = [this] { return wall; };
        rundownOf(4);

        // Settings are changed by copying them, editing the copy and handing it back through the
        // setter. The other lists below follow the same pattern.
        StreamSettings s = c->stream().settings();
        s.sources.clear();
        for (const char *name : {"S1", "S2", "S3"}) {
            VideoSource source;
            source.name = name;
            s.sources.push_back(source);
        }
        // Program on the first source and preview on the second is the starting point the cut and
        // auto rows rely on: after either of them the program is source(1).
        s.programID = s.sources[0].id;
        s.previewID = s.sources[1].id;
        s.channels.resize(2);
        // The fade_time row adds to this value: its "2,5", written with a decimal comma, gives 0.6
        // + 2.5 = 3.1. Changing the start here changes that expected sum.
        s.fadeSeconds = 0.6;
        c->stream().setSettings(s);

        const QString folder = test::freshFolder("remote-media");
        MediaSettings m = c->media().settings();
        // The pictures are really written to disk, so the playlist paths lead to files that can be
        // opened when a row plays them.
        for (int i = 1; i <= 3; ++i) {
            const QString path = QStringLiteral("%1/m%2.png").arg(folder).arg(i);
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(Qt::red);
            image.save(path);
            MediaItem item;
            item.path = path;
            item.name = QStringLiteral("M%1").arg(i);
            item.kind = MediaKind::image;
            m.playlist.push_back(item);
        }
        c->media().setSettings(m);

        ChurchSettings church = c->church().settings();
        church.verses.clear();
        for (int i = 1; i <= 3; ++i) {
            Verse v;
            v.reference = QStringLiteral("Jo 3:%1").arg(i);
            v.text = QStringLiteral("texto %1").arg(i);
            church.verses.push_back(v);
        }
        c->church().setSettings(church);

        // One short tone serves as both stings, so waiting for a single file below covers the goal
        // and the intro sound.
        test::writeWav(folder + "/gol.wav", {test::sine(440, 0.5f, 4800)}, 48000);
        Match match = c->football().match();
        match.home.players = squad(14, "Casa");
        match.away.players = squad(14, "Fora");
        match.theme.goalSoundPath = folder + "/gol.wav";
        match.theme.introSoundPath = folder + "/gol.wav";
        c->football().setMatch(match);
        // The sound rows count playing voices right after the action, so the file must be loaded
        // before any test starts. If the wait times out, the fatal assertion ends SetUp and gtest
        // skips the test body.
        ASSERT_TRUE(test::processEventsUntil([&] { return board.ready(folder + "/gol.wav"); }));
    }

    // Shirt numbers and names run from 1 while the vector runs from 0, so index 4 of the home
    // squad is "Casa5". Numbers 1 to 11 start; in a squad of 14 the indexes 11, 12 and 13 are the
    // bench.
    static std::vector<Player> squad(int n, const QString &prefix)
    {
        std::vector<Player> players;
        for (int i = 1; i <= n; ++i) {
            Player p;
            p.number = i;
            p.name = prefix + QString::number(i);
            p.starter = i <= 11;
            players.push_back(p);
        }
        return players;
    }

    // These helpers take positions from 0, while the remote's "index" parameter counts from 1:
    // index 3 in a row is source(2) in its check. They read the current settings at each call and
    // do no range check, so i must lie within the list.
    QUuid source(int i) const { return c->stream().settings().sources[size_t(i)].id; }
    const AudioChannel &channel(int i) const { return c->stream().settings().channels[size_t(i)]; }
    QUuid media(int i) const { return c->media().settings().playlist[size_t(i)].id; }
    QUuid verse(int i) const { return c->church().settings().verses[size_t(i)].id; }
    const Match &match() const { return c->football().match(); }
    QUuid player(Side side, int i) const { return match().team(side).players[size_t(i)].id; }
    // A side without an entry in the map gives nullopt, which lets a check tell "nobody picked"
    // apart from a pick whose player has left the squad.
    std::optional<QUuid> picked(Side side) const
    {
        const auto &p = c->football().pickedPlayer();
        return p.contains(side) ? std::optional<QUuid>(p.value(side)) : std::nullopt;
    }
    // Replaces one side's entry in a copy of the map, so a pick on the other side survives.
    void pick(Side side, const QUuid &id)
    {
        auto p = c->football().pickedPlayer();
        p[side] = id;
        c->football().setPickedPlayer(p);
    }
    // Raises the flag directly. Going through live_start would be refused here, since no
    // destination has its key.
    void setLive() { c->stream().setLive(true); }
    // Gives a yes or no without the reason. Tests that care why an action was refused call
    // dispatch instead.
    bool run(const char *id, const Params &params = {}) { return c->controlController().runControl(QString::fromLatin1(id), params); }

    QByteArray everything() { return test::everything(*c); }

    // Back to the show as set up, with nothing on air: cheaper than a new
    // controller for every case of a table.
    void reset()
    {
        // Taken at the first call. A test that calls reset before touching the show gets the state
        // from SetUp back; one that calls it late gets whatever stood at that moment.
        if (!initial)
            initial = c->currentState();
        // Both flags come down before the pipeline is stopped, because switching the sources off
        // is refused as a remote action while either is up.
        c->stream().setLive(false);
        c->stream().setRecording(false);
        if (c->stream().pipelineOn())
            c->streamController().stopStreamPipeline();
        // Holyrics is reached through a toggle, so the check is needed: without it a reset would
        // start what was not running.
        if (c->church().holyricsRunning())
            c->churchController().toggleHolyrics();
        if (c->screen().running())
            c->outputsController().stopScreenOutput();
        // Elements leave the air over time, so the test clock moves three seconds to let them
        // finish before the saved show is put back.
        c->clearAll();
        advance(3);
        c->apply(*initial);
        // Picks, selection, armings, transition start, error and page are put back one by one
        // after the saved state, so nothing a previous row did to them reaches the next one.
        c->football().setPickedPlayer({});
        c->media().setSelection(std::nullopt);
        c->control().setLiveArmedUntil(std::nullopt);
        c->control().setRecArmedUntil(std::nullopt);
        c->stream().setTransitionStartedAt(std::nullopt);
        c->setErrorMessage(std::nullopt);
        c->controlController().setShownPage("gc");
        board.stopAll();
        // Left in place, the ids in extra would be merged into the parameters of the next row,
        // where they name nobody.
        extra.clear();
        confirmHook = nullptr;
    }

    // Held in UTC so that the machine's time zone does not shift it. It stands still until a test
    // assigns a new value, which lets expiry times be compared exactly.
    QDateTime wall = QDateTime(QDate(2026, 5, 10), QTime(15, 0), Qt::UTC);
    SoundBoard board{SoundBoard::Clock::manual};
    std::function<bool(const QString &, const QString &)> confirmHook;
    Params extra;  // parameters a case can only know once its show exists
    // The setup steps of the countdown and announcement rows store a reading here for their check
    // to compare with, since the steps are separate functions and share nothing but the fixture.
    double end = 0;
    double start = 0;
    std::optional<SavedState> initial;
};

using Step = std::function<void(Remote &)>;
// One row of the action table. The steps receive the fixture as an argument instead of capturing
// it, so the rows can be built before the show they act on has been reset.
struct Ran {
    const char *id;
    Params params;
    Step setup;  // may be empty
    Step check;
};

} // namespace

// Every catalog action runs the operation behind it with its parameters;
// each row says what that operation leaves in the controller.
TEST_F(Remote, EveryActionRunsItsOperation)
{
    // Several rows send a value beyond its range, so the check is the limit itself: 20 dB of gain
    // ends at 12, -100 dB on the master at -60, 50 minutes of stoppage at 30 and a statistic of
    // 130 at 100. A row with empty parameters tests the defaults, such as a gain step of 1 dB.
    const std::vector<Ran> rows = {
        // Transmissão (going live: ActionsThatCannotRunSayWhyAndOpenNoBox)
        {"live_stop", {}, [](Remote &t) { t.setLive(); t.c->control().setLiveArmedUntil(t.wall.addSecs(2)); },
         [](Remote &t) {
             // A remote stop ends the stream at the first call and also drops an arming that was
             // pending, so a later tap does not count as a second one.
             EXPECT_FALSE(t.c->stream().live());
             EXPECT_FALSE(t.c->control().liveArmedUntil());
         }},
        {"rec_toggle", {}, [](Remote &t) { t.c->stream().setRecording(true); },
         [](Remote &t) {
             EXPECT_TRUE(t.c->stream().recording()) << "a first tap only arms";
             // The arming ends three seconds after the tap. The wall clock does not move during
             // the row, so the time can be compared for equality.
             EXPECT_EQ(t.c->control().recArmedUntil(), t.wall.addSecs(3));
         }},
        {"pipeline_toggle", {}, {}, [](Remote &t) { EXPECT_TRUE(t.c->stream().pipelineOn()); }},
        {"cut", {}, {}, [](Remote &t) {
             // Program and preview change places: S1 and S2 become S2 and S1, with no transition
             // started.
             EXPECT_EQ(t.c->stream().settings().programID, t.source(1));
             EXPECT_EQ(t.c->streamController().previewSourceID(), t.source(0));
             EXPECT_FALSE(t.c->stream().transitionStartedAt());
         }},
        {"bitrate_mode", {{"name", "fixed"}}, {},
         [](Remote &t) { EXPECT_EQ(t.c->stream().settings().bitrateMode, BitrateMode::fixed); }},
        {"auto", {}, {}, [](Remote &t) {
             EXPECT_EQ(t.c->stream().settings().programID, t.source(1));
             EXPECT_TRUE(t.c->stream().transitionStartedAt()) << "a fade even where the settings ask for a cut";
         }},
        {"preview", {{"index", " 3 "}}, {}, [](Remote &t) { EXPECT_EQ(t.c->streamController().previewSourceID(), t.source(2)); }},
        {"program", {{"index", "3"}}, [](Remote &t) {
             // The settings ask for a fade here, so finding no transition start afterwards shows
             // that this action cuts whatever they say.
             StreamSettings s = t.c->stream().settings();
             s.transition = TransitionKind::fade;
             t.c->stream().setSettings(s);
         },
         [](Remote &t) {
             EXPECT_EQ(t.c->stream().settings().programID, t.source(2));
             EXPECT_FALSE(t.c->stream().transitionStartedAt()) << "always a cut";
         }},
        {"fade_time", {{"seconds", "2,5"}}, {},
         [](Remote &t) { EXPECT_DOUBLE_EQ(t.c->stream().settings().fadeSeconds, 3.1); }},
        // Áudio
        {"mute", {{"index", "2"}}, {}, [](Remote &t) {
             // Both channels are checked, so an index taken as counting from 0, or a mute applied
             // to the wrong channel, would show.
             EXPECT_FALSE(t.channel(0).muted);
             EXPECT_TRUE(t.channel(1).muted);
         }},
        {"pfl", {{"index", "1"}}, {}, [](Remote &t) { EXPECT_TRUE(t.channel(0).pfl); }},
        {"gain_set", {{"index", "2"}, {"db", "20"}}, {}, [](Remote &t) { EXPECT_EQ(t.channel(1).gainDB, 12); }},
        {"master_set", {{"db", "-100"}}, {}, [](Remote &t) { EXPECT_EQ(t.c->stream().settings().masterDB, -60); }},
        {"gain", {{"index", "1"}}, {}, [](Remote &t) { EXPECT_EQ(t.channel(0).gainDB, 1); }},
        {"master_mute", {}, {}, [](Remote &t) { EXPECT_TRUE(t.c->stream().settings().masterMuted); }},
        {"master_gain", {{"db", "-2,5"}}, {}, [](Remote &t) { EXPECT_EQ(t.c->stream().settings().masterDB, -2.5); }},
        // Geral
        {"clear_all", {}, [](Remote &t) { t.c->lowerThirdsController().toggleCrawl(); t.c->footballController().toggleScorebug(); },
         [](Remote &t) {
             EXPECT_FALSE(t.c->layers().crawlOn());
             EXPECT_FALSE(t.c->football().scorebugOn());
         }},
        {"page", {{"name", "football"}}, {},
         [](Remote &t) { EXPECT_EQ(t.c->controlController().shownPage(), "football"); }},
        {"hdmi_toggle", {}, [](Remote &t) { t.c->screen().setRunning(true); },
         [](Remote &t) {
             // The setup raised the running flag by hand, so the toggle takes its stopping path
             // and needs no chosen screen. The starting path is refused without one, as a later
             // test shows.
             EXPECT_FALSE(t.c->screen().running());
             EXPECT_EQ(t.c->screen().status(), "Saída em tela parada.");
         }},
        // GC
        {"lt_toggle", {}, [](Remote &t) { t.c->lowerThirds().setSelection(std::nullopt); },
         [](Remote &t) { EXPECT_EQ(t.c->lowerThirds().onAirID(), t.idAt(0)) << "nothing selected: the first"; }},
        {"lt_take", {{"index", "3"}}, {}, [](Remote &t) { EXPECT_EQ(t.c->lowerThirds().onAirID(), t.idAt(2)); }},
        {"lt_out", {}, [](Remote &t) { t.c->lowerThirdsController().takeLowerThird(); },
         [](Remote &t) { EXPECT_FALSE(t.c->lowerThirds().onAirID()); }},
        {"lt_next", {}, {}, [](Remote &t) {
             // Moving the selection from the first entry to the second must not put it on air.
             EXPECT_EQ(t.c->lowerThirds().selection(), t.idAt(1));
             EXPECT_FALSE(t.c->lowerThirds().onAirID());
         }},
        {"lt_prev", {}, [](Remote &t) { t.c->lowerThirds().setSelection(std::nullopt); },
         [](Remote &t) { EXPECT_EQ(t.c->lowerThirds().selection(), t.idAt(3)) << "nothing selected: the last"; }},
        {"crawl_toggle", {}, {}, [](Remote &t) { EXPECT_TRUE(t.c->layers().crawlOn()); }},
        {"logo_toggle", {}, {}, [](Remote &t) { EXPECT_TRUE(t.c->layers().logoOn()); }},
        {"clock_toggle", {}, {}, [](Remote &t) { EXPECT_TRUE(t.c->layers().clockOn()); }},
        // Futebol
        {"scorebug_toggle", {}, {}, [](Remote &t) { EXPECT_TRUE(t.c->football().scorebugOn()); }},
        {"match_clock", {}, {}, [](Remote &t) { EXPECT_TRUE(t.match().clockRunning); }},
        {"match_clock_adjust", {{"seconds", "90,5"}}, {},
         [](Remote &t) { EXPECT_DOUBLE_EQ(t.match().clockElapsed, 90.5); }},
        {"period_next", {}, {}, [](Remote &t) { EXPECT_EQ(t.match().period, MatchPeriod::first); }},
        {"player_select", {{"team", "visitante"}, {"step", "-1"}}, {},
         [](Remote &t) { EXPECT_EQ(t.picked(Side::away), t.player(Side::away, 13)) << "back from nobody: the last"; }},
        {"player_clear", {{"side", "2"}}, [](Remote &t) { t.pick(Side::away, t.player(Side::away, 0)); },
         [](Remote &t) { EXPECT_FALSE(t.picked(Side::away)); }},
        {"goal", {{"side", "home"}}, [](Remote &t) { t.pick(Side::home, t.player(Side::home, 8)); },
         [](Remote &t) {
             // The pick made in the setup supplies the scorer, since the action itself carries
             // only a side. The pick is then used up, so a second goal would not go to the same
             // player by accident.
             EXPECT_EQ(t.match().homeScore, 1);
             EXPECT_EQ(t.match().events.back().playerID, t.player(Side::home, 8));
             EXPECT_FALSE(t.picked(Side::home)) << "a pick is used once";
         }},
        {"own_goal", {{"side", "home"}}, {}, [](Remote &t) {
             // The side parameter names the team that put the ball in its own net, so the point
             // goes to the other one.
             EXPECT_EQ(t.match().awayScore, 1);
             EXPECT_EQ(t.match().events.back().kind, EventKind::ownGoal);
         }},
        {"goal_undo", {{"side", "away"}}, [](Remote &t) {
             // The card comes after the goal, so the undo has to search back for the last goal of
             // that side. Removing simply the last event would take the card and leave the score
             // wrong.
             t.c->footballController().addGoal(Side::away, std::nullopt, EventKind::goal);
             t.c->footballController().addCard(Side::away, std::nullopt, false);
         },
         [](Remote &t) {
             EXPECT_EQ(t.match().awayScore, 0);
             ASSERT_EQ(t.match().events.size(), 1u);
             EXPECT_EQ(t.match().events[0].kind, EventKind::yellow);
         }},
        {"yellow", {{"side", "a"}}, [](Remote &t) { t.pick(Side::away, t.player(Side::away, 2)); },
         [](Remote &t) {
             // "a" is a short form of the away side, and the card takes its player from that
             // side's pick just as a goal does.
             EXPECT_EQ(t.match().events.back().kind, EventKind::yellow);
             EXPECT_EQ(t.match().events.back().playerID, t.player(Side::away, 2));
         }},
        {"red", {}, {}, [](Remote &t) {
             // Without a side parameter the card goes to the home team.
             EXPECT_EQ(t.match().events.back().kind, EventKind::red);
             EXPECT_EQ(t.match().events.back().side, Side::home);
         }},
        {"goal_anim", {{"side", "away"}}, [](Remote &t) { t.c->footballController().toggleScorebug(); },
         [](Remote &t) { EXPECT_EQ(t.onAir().part<SportsState>().goalAnimStart, t.now()); }},
        {"penalty_goal", {}, {}, [](Remote &t) { EXPECT_EQ(t.match().events.back().kind, EventKind::penaltyGoal); }},
        {"player_pick", {{"side", "away"}}, [](Remote &t) { t.extra["id"] = t.player(Side::away, 12).toString(QUuid::WithoutBraces); },
         [](Remote &t) { EXPECT_EQ(t.picked(Side::away), t.player(Side::away, 12)) << "a bench player can be picked"; }},
        {"sub", {{"side", "home"}}, [](Remote &t) {
             // The ids exist only once the show has been reset, so they are passed through extra.
             // The first pair is complete, the second slot is left out, and the third has a player
             // coming in but nobody going out.
             t.extra["out"] = t.player(Side::home, 4).toString(QUuid::WithoutBraces);
             t.extra["in"] = t.player(Side::home, 13).toString(QUuid::WithoutBraces);
             t.extra["in3"] = t.player(Side::home, 12).toString(QUuid::WithoutBraces);
         },
         [](Remote &t) {
             // The unused second slot produces no empty pair: the first and the third slot become
             // pairs 0 and 1.
             const std::vector<SubPair> pairs = t.match().events.back().subPairs();
             ASSERT_EQ(pairs.size(), 2u);
             EXPECT_EQ(pairs[0].outName, "Casa5");
             EXPECT_EQ(pairs[0].inName, "Casa14");
             EXPECT_EQ(pairs[1].outName, "") << "a pair without its outgoing player";
             EXPECT_EQ(pairs[1].inName, "Casa13");
             // Eleven starters, less Casa5, plus Casa14 and Casa13: 11 - 1 + 2 = 12. A pair
             // without an outgoing player therefore adds someone to the field.
             EXPECT_EQ(t.c->footballController().fieldCount(Side::home), 12);
         }},
        {"stoppage_add", {{"minutes", "50"}}, {}, [](Remote &t) { EXPECT_EQ(t.match().stoppage, 30); }},
        {"period_set", {{"name", "halftime"}}, {}, [](Remote &t) { EXPECT_EQ(t.match().period, MatchPeriod::halftime); }},
        {"clock_reset", {}, [](Remote &t) { t.c->footballController().adjustClock(300); },
         [](Remote &t) { EXPECT_EQ(t.match().clockElapsed, 0); }},
        {"pen_add", {{"side", "away"}, {"scored", "0"}}, {},
         [](Remote &t) { EXPECT_EQ(t.match().awayPens, std::vector<bool>{false}); }},
        {"pen_undo", {}, [](Remote &t) { t.c->footballController().addPenalty(Side::home, true); t.c->footballController().addPenalty(Side::home, false); },
         [](Remote &t) { EXPECT_EQ(t.match().homePens, std::vector<bool>{true}); }},
        {"pen_reset", {}, [](Remote &t) { t.c->footballController().addPenalty(Side::home, true); t.c->footballController().addPenalty(Side::away, true); },
         [](Remote &t) { EXPECT_TRUE(t.match().homePens.empty() && t.match().awayPens.empty()); }},
        {"stat_bump", {{"index", "2"}, {"side", "away"}, {"delta", "3"}}, {},
         [](Remote &t) { EXPECT_EQ(t.match().stats[1].away, 3); }},
        {"stat_set", {{"index", "1"}, {"value", "130"}}, {}, [](Remote &t) { EXPECT_EQ(t.match().stats[0].home, 100); }},
        {"event_show", {}, [](Remote &t) {
             // The banner is hidden first, so the one seen in the check can only come from
             // event_show. The id is sent in upper case to show that its letter case does not
             // matter.
             t.c->footballController().addCard(Side::away, t.player(Side::away, 3), false);
             t.c->footballController().hideBanner();
             t.extra["id"] = t.match().events.back().id.toString(QUuid::WithoutBraces).toUpper();
         },
         [](Remote &t) {
             t.advance(0.1);
             EXPECT_TRUE(t.c->football().sportsBannerOn());
         }},
        {"banner_hide", {}, [](Remote &t) { t.c->footballController().addGoal(Side::home, std::nullopt, EventKind::goal); },
         [](Remote &t) { EXPECT_FALSE(t.c->football().sportsBannerOn()); }},
        {"sound_goal", {}, {}, [](Remote &t) { EXPECT_EQ(t.board.playing(), 1); }},
        {"sound_intro", {}, {}, [](Remote &t) { EXPECT_EQ(t.board.playing(), 1); }},
        {"sound_stop", {}, [](Remote &t) { t.c->footballController().playGoalSound(); }, [](Remote &t) { EXPECT_EQ(t.board.playing(), 0); }},
        {"panel", {{"name", "stats"}}, {}, [](Remote &t) { EXPECT_EQ(t.c->football().sportsPanelOn(), SportsPanel::stats); }},
        {"panel_hide", {}, [](Remote &t) { t.c->footballController().showPanel(SportsPanel::crew); },
         [](Remote &t) { EXPECT_FALSE(t.c->football().sportsPanelOn()); }},
        {"ticker_toggle", {}, {}, [](Remote &t) { EXPECT_TRUE(t.c->football().lineupTickerOn()); }},
        {"sports_hide", {}, [](Remote &t) { t.c->footballController().toggleLineupTicker(); t.c->footballController().showPanel(SportsPanel::intro); },
         [](Remote &t) {
             EXPECT_FALSE(t.c->football().lineupTickerOn());
             EXPECT_FALSE(t.c->football().sportsPanelOn());
         }},
        // Mídia
        {"media_toggle", {}, {}, [](Remote &t) {
             // With nothing selected, the toggle starts at the first item of the playlist.
             EXPECT_TRUE(t.c->media().onAir());
             EXPECT_EQ(t.c->media().nowPlaying(), t.media(0));
         }},
        {"media_pause", {}, [](Remote &t) { t.c->mediaController().playMedia(t.media(0), false); },
         [](Remote &t) { EXPECT_TRUE(t.c->media().paused()); }},
        {"media_next", {}, [](Remote &t) { t.c->mediaController().playMedia(t.media(0), false); },
         [](Remote &t) { EXPECT_EQ(t.c->media().nowPlaying(), t.media(1)); }},
        {"sponsors_toggle", {}, {}, [](Remote &t) { EXPECT_TRUE(t.c->media().sponsorsOn()); }},
        {"lframe_toggle", {}, {}, [](Remote &t) { EXPECT_TRUE(t.c->media().lframeOn()); }},
        {"media_clear", {}, [](Remote &t) { t.c->mediaController().playMedia(t.media(0), false); t.c->mediaController().toggleSponsors(); },
         [](Remote &t) {
             // Sponsors are off at once, while the playing item needs time to leave, hence the
             // three seconds before the second check.
             EXPECT_FALSE(t.c->media().sponsorsOn());
             t.advance(3);
             EXPECT_FALSE(t.c->media().onAir());
         }},
        {"media_select", {{"step", "2"}}, {}, [](Remote &t) { EXPECT_EQ(t.c->media().selection(), t.media(1)); }},
        {"media_take", {}, [](Remote &t) { t.c->media().setSelection(t.media(2)); },
         [](Remote &t) { EXPECT_EQ(t.c->media().nowPlaying(), t.media(2)); }},
        {"media_pick", {{"index", "2"}}, {}, [](Remote &t) {
             // Selecting and playing are separate steps: media_pick moves the selection alone, and
             // media_play in the next row does both.
             EXPECT_EQ(t.c->media().selection(), t.media(1));
             EXPECT_FALSE(t.c->media().onAir()) << "a pick plays nothing";
         }},
        {"media_play", {{"index", "3"}}, {}, [](Remote &t) {
             // The item must count as coming from the playlist, not from a commercial break, which
             // has its own list.
             EXPECT_EQ(t.c->media().selection(), t.media(2));
             EXPECT_EQ(t.c->media().nowPlaying(), t.media(2));
             EXPECT_FALSE(t.c->media().playingFromAds());
         }},
        // Igreja
        {"countdown_toggle", {}, {}, [](Remote &t) { EXPECT_TRUE(t.c->church().countdownOn()); }},
        {"countdown_add", {{"seconds", "-30"}},
         [](Remote &t) { t.c->churchController().startCountdown(); t.end = t.c->church().countdownEnd(); },
         [](Remote &t) { EXPECT_DOUBLE_EQ(t.c->church().countdownEnd(), t.end - 30); }},
        {"lyrics_toggle", {}, {}, [](Remote &t) { EXPECT_TRUE(t.c->church().lyricsOn()); }},
        {"holyrics_toggle", {}, {}, [](Remote &t) {
             // Switched off again within the check instead of being left running until the next
             // reset.
             EXPECT_TRUE(t.c->church().holyricsRunning());
             t.c->churchController().toggleHolyrics();
         }},
        {"web_toggle", {}, {}, [](Remote &t) { EXPECT_TRUE(t.c->church().webOn()); }},
        // The page's scroll lives in the browser: these only reach the page.
        {"web_scroll", {{"px", "-240"}}, [](Remote &t) { t.c->churchController().toggleWeb(); }, {}},
        {"web_top", {}, [](Remote &t) { t.c->churchController().toggleWeb(); }, {}},
        {"announce_toggle", {}, {}, [](Remote &t) { EXPECT_TRUE(t.c->church().announceOn()); }},
        {"announce_next", {},
         [](Remote &t) { t.c->churchController().toggleAnnouncements(); t.start = t.onAir().part<ChurchGraphics>().announceStart; },
         [](Remote &t) { EXPECT_LT(t.onAir().part<ChurchGraphics>().announceStart, t.start) << "the rotation jumped ahead"; }},
        {"offering_toggle", {}, {}, [](Remote &t) { EXPECT_TRUE(t.c->church().offeringOn()); }},
        {"verse_toggle", {}, {}, [](Remote &t) { EXPECT_EQ(t.c->church().verseOnID(), t.verse(0)); }},
        {"verse_next", {}, [](Remote &t) { t.c->churchController().showVerse(t.verse(0)); },
         [](Remote &t) { EXPECT_EQ(t.c->church().verseOnID(), t.verse(1)); }},
        {"verse_prev", {}, [](Remote &t) { t.c->churchController().showVerse(t.verse(2)); },
         [](Remote &t) { EXPECT_EQ(t.c->church().verseOnID(), t.verse(1)); }},
        {"verse_show", {{"index", "3"}}, {}, [](Remote &t) { EXPECT_EQ(t.c->church().verseOnID(), t.verse(2)); }},
        {"church_clear", {},
         [](Remote &t) { t.c->churchController().toggleLyrics(); t.c->churchController().toggleOffering(); },
         [](Remote &t) {
             EXPECT_FALSE(t.c->church().lyricsOn());
             EXPECT_FALSE(t.c->church().offeringOn());
         }},
    };
    // Collects the ids that were tried, to be held against the catalog at the end.
    QSet<QString> covered;
    for (const Ran &row : rows) {
        SCOPED_TRACE(row.id);
        covered.insert(row.id);
        // The order matters: reset first, then the row's setup, which may fill extra, and only
        // then the merge of the parameters.
        reset();
        if (row.setup)
            row.setup(*this);
        // Inserting one hash into another replaces equal keys, so a value from extra wins over one
        // written in the row.
        Params params = row.params;
        params.insert(extra);
        EXPECT_TRUE(run(row.id, params));
        if (row.check)
            row.check(*this);
    }
    // Here without a device, a key, a commercial, a live stream or a video,
    // they tell why they cannot run.
    covered += QSet<QString>{"live_toggle", "live_start", "sdi_toggle", "ad_break", "bitrate_up", "media_seek",
                             "media_seek_to"};
    // An action added to the catalog without a row fails here. The opposite mistake, a row whose
    // id the catalog does not know, already fails in the loop because run answers false.
    for (const ControlAction &action : c->controlController().catalog())
        EXPECT_TRUE(covered.contains(action.id)) << action.id.toStdString();
}

// An action whose operation cannot do its work answers 409 with the words
// the operation would have put in a box on the operator's window, which a
// phone could otherwise keep there; nothing changes. At the computer the
// same operation still tells the operator.
TEST_F(Remote, ActionsThatCannotRunSayWhyAndOpenNoBox)
{
    // A well-formed id that belongs to nobody. It passes the reading of the parameters, so the
    // refusal comes from the substitution itself, as 409 and not 400.
    const QString stranger = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The reasons are compared by their beginning, because some go on with details such as the
    // names of the destinations that lack a key.
    const struct {
        const char *id;
        Params params;
        QString reason;
    } cases[] = {
        {"live_toggle", {}, "Confira o endereço e a chave de: "},
        {"live_start", {}, "Confira o endereço e a chave de: "},
        {"sdi_toggle", {}, "Escolha o dispositivo e o formato de vídeo."},
        {"hdmi_toggle", {}, "Escolha a tela de saída."},
        {"ad_break", {}, "Adicione vídeos ou imagens na lista de comerciais."},
        {"bitrate_up", {}, "A transmissão não está no ar"},
        {"media_seek", {}, "Nenhuma mídia no ar."},
        {"media_seek_to", {{"seconds", "12"}}, "Nenhuma mídia no ar."},
        {"sub", {{"side", "away"}, {"in", stranger}}, "Escolha pelo menos um jogador que entra."},
    };
    ControlController &control = c->controlController();
    ScreenSettings screen = c->screen().settings();
    // With no screen chosen, hdmi_toggle has nothing to open and must say so.
    screen.fillScreenName.reset();
    c->screen().setSettings(screen);
    // Pending saves are settled before the first snapshot, so that work left over from the setup
    // does not fall between two of them.
    c->flushSave();
    for (const auto &k : cases) {
        SCOPED_TRACE(k.id);
        // The snapshot is renewed for each case, so a failure points at the action that changed
        // the show and not at the ones after it.
        const QByteArray before = everything();
        const ControlController::Outcome outcome = control.dispatch(k.id, k.params);
        EXPECT_EQ(outcome.status, 409);
        EXPECT_TRUE(outcome.reason.startsWith(k.reason)) << outcome.reason.toStdString();
        // The streamed text is evaluated only when the expectation fails, and then there is a
        // message to read; on the passing path the empty optional is not dereferenced.
        EXPECT_FALSE(c->errorMessage()) << c->errorMessage()->toStdString();
        EXPECT_EQ(everything(), before);
    }
    // The same operation called as the operator's window would call it does leave the message,
    // which shows that the silence above belongs to the remote path.
    c->mediaController().startAdBreak();
    EXPECT_EQ(c->errorMessage(), "Adicione vídeos ou imagens na lista de comerciais.");
}

// A time a remote adds or seeks to stays a finite time within its range,
// however large the number sent.
TEST_F(Remote, TimesStayFiniteAndInRange)
{
    // countdown_add is refused while no countdown is on air, so one has to be started first.
    c->churchController().startCountdown();
    // Sent twice on purpose. Without a limit after the first one, the second sum would be 2e308,
    // past the largest double of about 1.8e308, and the end would become infinite.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(run("countdown_add", {{"seconds", "1e308"}}));
    // The test's wall clock stands still, so this reading equals the one used inside the action
    // and the limit can be computed exactly.
    const double now = double(c->wallNow());
    EXPECT_DOUBLE_EQ(c->church().countdownEnd(), now + ChurchController::longestCountdown);
    // Taking time off may end it in the past, as at the computer, but never endlessly far.
    run("countdown_add", {{"seconds", "-1e308"}});
    // The limit holds in both directions around the present: the end lies at most longestCountdown
    // after it or before it.
    EXPECT_DOUBLE_EQ(c->church().countdownEnd(), now - ChurchController::longestCountdown);
    // An end in the past does not switch the countdown off.
    EXPECT_TRUE(c->church().countdownOn());
}

// A refused action answers false and leaves the show, the live state, the
// page and the save requests exactly as they were.
TEST_F(Remote, RefusedActionsChangeNothing)
{
    // The cases fall into a few groups: ids that differ by case or a trailing space, names in the
    // wrong case, positions just outside a list such as 0 and 4 of three sources, numbers that are
    // not whole such as "1e0", missing required values, and actions whose subject is absent, such
    // as adding time with no countdown on air.
    const struct {
        const char *id;
        Params params;
    } cases[] = {
        {"", {}},
        {"nope", {}},
        {"LIVE_TOGGLE", {}},
        {"live_toggle ", {}},
        {"bitrate_mode", {}},
        {"bitrate_mode", {{"name", "Auto"}}},
        {"preview", {{"index", "4"}}},
        {"preview", {{"index", "0"}}},
        {"program", {{"index", "9223372036854775808"}}},
        {"mute", {{"index", "abc"}}},
        {"mute", {{"index", "3"}}},
        {"pfl", {}},
        {"gain_set", {{"index", "-1"}, {"db", "3"}}},
        {"gain", {{"index", "1e0"}}},
        {"page", {{"name", "futebol"}}},
        {"page", {{"name", "Football"}}},
        {"page", {}},
        {"lt_take", {{"index", "5"}}},
        {"lt_take", {{"index", "0"}}},
        {"media_pick", {{"index", "4"}}},
        {"media_play", {}},
        {"media_seek_to", {{"percent", "50"}}},
        {"countdown_add", {{"seconds", "30"}}},
        {"verse_show", {{"index", "4"}}},
        {"period_set", {{"name", "2T"}}},
        {"period_set", {{"name", "Second"}}},
        {"panel", {{"name", "Stats"}}},
        {"sub", {{"out", "0F8FAD5B-D9CB-469F-A165-70867728950E"}}},
        {"sub", {{"in", "0F8FAD5B-D9CB-469F-A165-70867728950"}}},
        {"stat_bump", {{"index", "99"}}},
        {"stat_set", {{"index", "1"}}},
        {"stat_set", {{"index", "1"}, {"value", "nan"}}},
        {"event_show", {{"id", "0F8FAD5B-D9CB-469F-A165-70867728950E"}}},
        {"event_show", {{"id", "x"}}},
    };
    // Gives the show an event and a score, so that event_show with an unknown id has a list to
    // search and a wrong match would be noticed.
    c->footballController().addGoal(Side::home, std::nullopt, EventKind::goal);
    c->flushSave();
    for (const auto &k : cases) {
        SCOPED_TRACE(k.id);
        const QByteArray before = everything();
        EXPECT_FALSE(run(k.id, k.params));
        EXPECT_EQ(everything(), before);
    }
}

// The stop of the stream or the recording needs a second tap within 3 s.
TEST_F(Remote, SecondTapWithinThreeSecondsStops)
{
    // Wall clock and timers move together, as they do in a show.
    const auto pass = [this](double seconds) {
        // Moves in steps of 10 ms, so 2.9 s is 290 steps and the two clocks are never further
        // apart than one step. Adding 0.5 rounds the count, since a product such as 2.9 * 100 may
        // come out slightly below the whole number.
        for (int i = 0; i < int(seconds * 100 + 0.5); ++i) {
            wall = wall.addMSecs(10);
            advance(0.01);
        }
    };
    // Both toggles go through the same script; the small functions below choose the matching flag,
    // arming and start.
    for (const char *id : {"live_toggle", "rec_toggle"}) {
        SCOPED_TRACE(id);
        const bool live = QByteArray(id) == "live_toggle";
        const auto on = [&] { return live ? c->stream().live() : c->stream().recording(); };
        // Reads the arming as a client sees it in the state JSON, while field below reads the
        // stored time. Both are checked, because the stored time is cleared by a timer and the
        // client's view must agree.
        const auto armed = [&] {
            return QJsonDocument::fromJson(c->controlController().controlStateJSON())[live ? "live_arm" : "rec_arm"].toBool();
        };
        const auto field = [&] { return live ? c->control().liveArmedUntil() : c->control().recArmedUntil(); };
        const auto start = [&] { live ? c->stream().setLive(true) : c->stream().setRecording(true); };
        reset();
        start();

        EXPECT_TRUE(run(id));
        EXPECT_TRUE(on());
        EXPECT_TRUE(armed());
        // A tenth of a second before the arming ends, so the next tap still counts as the second
        // one.
        pass(2.9);
        EXPECT_TRUE(run(id));
        EXPECT_FALSE(on()) << "the second tap at 2.9 s stops";
        EXPECT_FALSE(armed());

        start();
        EXPECT_TRUE(run(id));
        // Past the three seconds, so the tap that follows counts as a first one and must leave the
        // stream or recording on.
        pass(3.2);
        EXPECT_FALSE(field()) << "an arming runs out on its own";
        EXPECT_TRUE(run(id));
        EXPECT_TRUE(on()) << "at 3.2 s the tap arms again";
        EXPECT_TRUE(armed());

        // An arming renewed after the last one ran out outlives the earlier
        // tap's expiry.
        pass(3.05);
        EXPECT_FALSE(armed());
        EXPECT_TRUE(run(id));
        pass(0.1);
        // The new arming began 3.05 s after the previous tap. Now 3.15 s have passed since that
        // tap, and whatever was scheduled to end the old arming must not have ended this one.
        EXPECT_TRUE(field());
        // Together with the 0.1 s above this is 3.2 s after the renewed tap, so this arming too
        // has run out.
        pass(3.1);
        EXPECT_FALSE(field());
        EXPECT_TRUE(on());
    }
    // Each toggle's arming is its own.
    reset();
    // With both on, two taps on the recording must stop the recording alone. A shared arming would
    // show up as a stopped stream or as an armed one.
    c->stream().setLive(true);
    c->stream().setRecording(true);
    run("rec_toggle");
    run("rec_toggle");
    EXPECT_FALSE(c->stream().recording());
    EXPECT_TRUE(c->stream().live());
    EXPECT_FALSE(c->control().liveArmedUntil());
}

// Checks the reasons for refusing a start or a stop in turn: no destination ready, nothing to
// stop, one named destination without its key, and a stream that is already on.
TEST_F(Remote, GoingLiveNeedsAKeyAndStoppingNeedsAStream)
{
    // Not live: a start, which here finds no destination with its key, and
    // changes nothing.
    ControlController &control = c->controlController();
    // An arming left over while nothing is live. live_toggle must still treat the tap as a start
    // and not as the second tap of a stop, and the refusal must leave the arming as it is.
    c->control().setLiveArmedUntil(wall.addSecs(2));
    const QByteArray before = everything();
    for (const char *id : {"live_toggle", "live_start"}) {
        const ControlController::Outcome outcome = control.dispatch(id, {});
        EXPECT_EQ(outcome.status, 409) << id;
        EXPECT_TRUE(outcome.reason.startsWith("Confira o endereço e a chave de: ")) << outcome.reason.toStdString();
    }
    ControlController::Outcome outcome = control.dispatch("live_stop", {});
    EXPECT_EQ(outcome.status, 409);
    EXPECT_EQ(outcome.reason, "A transmissão não está no ar.");
    EXPECT_EQ(everything(), before);

    // A custom destination alone, its key left empty.
    StreamSettings s = c->stream().settings();
    StreamDestination custom = StreamDestination::make(StreamPlatform::custom);
    custom.name = "Meu servidor";
    custom.url = "rtmp://127.0.0.1:1/live";
    // With the other destinations disabled, the reason names the custom one alone and can be
    // compared in full instead of by its beginning.
    for (StreamDestination &d : s.destinations)
        d.enabled = false;
    s.destinations.push_back(custom);
    c->stream().setSettings(s);
    c->streamController().setStreamKey(custom.id, "");
    const QByteArray withCustom = everything();
    outcome = control.dispatch("live_start", {});
    EXPECT_EQ(outcome.status, 409);
    EXPECT_EQ(outcome.reason, "Confira o endereço e a chave de: Meu servidor.");
    EXPECT_EQ(everything(), withCustom);
    EXPECT_FALSE(c->errorMessage());

    setLive();
    // The destination still has no usable key, yet the answer is that the stream is already on:
    // that condition is tested before the destinations are.
    outcome = control.dispatch("live_start", {});
    EXPECT_EQ(outcome.status, 409);
    EXPECT_EQ(outcome.reason, "A transmissão já está no ar.");
    // Unlike live_toggle, live_stop needs no second tap. It also clears the arming set at the top
    // of the test.
    EXPECT_TRUE(run("live_stop"));
    EXPECT_FALSE(c->control().liveArmedUntil());
    EXPECT_FALSE(c->stream().live());
}

// Every parameter of every action, given a text that is no number a person
// would type, or a name that is none of its names, or left out where the
// action cannot do without it, is refused before the action runs: the answer
// is 400 with the parameter's name and nothing changed. Every name a named
// parameter lists runs. A megabyte of text is tried once for each kind of
// parameter, the other rows hold short texts, and the show is compared once
// for each parameter, so the table stays cheap on a busy machine.
TEST_F(Remote, UnreadableParametersAreRefusedBeforeTheActionRuns)
{
    using Kind = RemoteParam::Kind;
    ControlController &control = c->controlController();
    c->flushSave();
    // The long text has 2^20, that is 1,048,576 characters; the short one has 64 and is used for
    // all kinds but plain text.
    const QString junk = QString(64, u'x'), huge = QString(1 << 20, u'x');
    // Remembers the kinds that have already had the long text, so its cost is paid once for a kind
    // and not once for a parameter.
    std::set<Kind> hugeTried;
    int checked = 0;
    QSet<QString> named;
    for (const ControlAction &entry : control.catalog()) {
        // Dereferenced without a check, so an id listed in the catalog has to be found by
        // findAction as well.
        const RemoteAction &action = *control.findAction(entry.id);
        // Every other parameter readable, so only the one tried can be the fault.
        const auto readable = [&](const RemoteParam &other) {
            // Gives a value that can be read, though it need not name anything that exists: a
            // random id is well formed but belongs to nobody. "1" reads as a whole number, a
            // number and a text.
            switch (other.kind) {
            case Kind::uuid:
                return QUuid::createUuid().toString(QUuid::WithoutBraces);
            case Kind::name:
                return other.names.front();
            default:
                return QStringLiteral("1");
            }
        };
        for (const RemoteParam &param : action.params) {
            QStringList bad;
            // A text parameter can hold anything, so the one way to get it wrong is to leave it
            // out where it is required. For the others, "1e400" exceeds a double and "0x10" is a
            // form a person would not type.
            if (param.kind != Kind::text)
                bad = {"nan", "NaN", "inf", "-inf", "1e400", "0x10", "muito", "abc", "", " ", junk};
            if (param.kind != Kind::text && !hugeTried.count(param.kind)) {
                hugeTried.insert(param.kind);
                bad << huge;
            }
            // 1e308 is large but still a finite double, so it is readable for a number and bad for
            // the other kinds.
            if (param.kind != Kind::text && param.kind != Kind::number)
                bad << "1e308";
            // One digit short: the last group has 11 hexadecimal digits where an id needs 12.
            if (param.kind == Kind::uuid)
                bad << "0F8FAD5B-D9CB-469F-A165-70867728950";
            if (param.kind == Kind::name) {
                // Records action and parameter as "goal.side", to be looked up after the loop.
                named.insert(entry.id + u'.' + param.name);
                const QString first = param.names.front();
                // Names have to match as a whole: surrounding spaces are not trimmed, although a
                // whole number such as " 3 " is accepted with them.
                bad << " " + first << first + " " << first + first << "-0" << "true";
                // Upper case is a fault only where the parameter distinguishes case, and only if
                // it alters the text; a name such as "1" stays the same in upper case.
                if (param.nameCase == Qt::CaseSensitive && first.toUpper() != first)
                    bad << first.toUpper();
            }
            // A null QString differs from the empty text already in the list: below, isNull picks
            // it out and the parameter is removed from the request instead of being sent empty.
            if (param.required)
                bad << QString();  // the null text: left out
            // Refusals change nothing: the show is read before and after a
            // parameter's rows, not around each one.
            const QByteArray before = everything();
            for (const QString &text : bad) {
                // Cut to 20 characters so that a failure with the long text does not print a
                // megabyte.
                SCOPED_TRACE((entry.id + "?" + param.name + "=" + text.left(20)).toStdString());
                Params params;
                // Fills in all the parameters first and then spoils the one under test.
                for (const RemoteParam &other : action.params)
                    params.insert(other.name, readable(other));
                if (text.isNull())
                    params.remove(param.name);
                else
                    params.insert(param.name, text);
                const ControlController::Outcome outcome = control.dispatch(entry.id, params);
                EXPECT_EQ(outcome.status, 400);
                // The name is looked for in quotation marks, so it cannot be matched by chance as
                // part of another word in the answer.
                EXPECT_TRUE(outcome.reason.contains('"' + param.name + '"')) << outcome.reason.toStdString();
                ++checked;
            }
            EXPECT_EQ(everything(), before) << "a refusal of " << (entry.id + "?" + param.name).toStdString()
                                            << " changed the show";
            // Unlike the bad texts, these requests may run and change the show. That does not
            // disturb the comparison, since it was made just above and the next parameter takes a
            // new snapshot.
            for (const QString &name : param.names) {
                SCOPED_TRACE((entry.id + "?" + param.name + "=" + name).toStdString());
                Params params;
                for (const RemoteParam &other : action.params)
                    params.insert(other.name, readable(other));
                params.insert(param.name, name);
                // Read: the players named here are nobody, which "sub" says
                // (409) and "player_pick" too (400, naming its "id").
                EXPECT_NE(control.dispatch(entry.id, params).reason, RemoteActions::refusal(param));
            }
        }
    }
    // Guards against a loop that tried next to nothing, which would pass with an empty catalog.
    EXPECT_GT(checked, 300);
    // Shows that the catalog has a parameter of each of these kinds and that each got the long
    // text. Plain text is left out because no text is bad for it.
    EXPECT_EQ(hugeTried, (std::set<Kind>{Kind::integer, Kind::number, Kind::uuid, Kind::name}));
    // A side, a period, a page, a panel, a quality mode and scored yes or no.
    for (const char *id : {"goal", "own_goal", "goal_undo", "penalty_goal", "pen_add", "pen_undo", "yellow", "red",
                           "player_select", "player_clear", "player_pick", "goal_anim", "sub", "stat_bump"})
        EXPECT_TRUE(named.contains(QStringLiteral("%1.side").arg(id))) << id;
    for (const char *id : {"period_set.name", "page.name", "panel.name", "bitrate_mode.name", "pen_add.scored"})
        EXPECT_TRUE(named.contains(id)) << id;
    reset();
    // The counterpart to the refusals: a readable value within the range is answered 200 and
    // stored, and an unknown action is 404, apart from the 400 of a bad parameter.
    EXPECT_EQ(control.dispatch("master_set", {{"db", "-6"}}).status, 200);
    EXPECT_EQ(c->stream().settings().masterDB, -6);
    EXPECT_EQ(control.dispatch("nope", {}).status, 404);
}

// What an action's parameters name must be there; when it is not, the
// answer says which parameter named nothing.
TEST_F(Remote, AParameterThatNamesNothingIsToldByName)
{
    ControlController &control = c->controlController();
    // "-0" can be read and means 0, but positions count from 1, so it names nothing. "Second" is
    // refused for its capital letter, with the list of accepted names. "team" is read as another
    // name for "side", so the answer to the goal row speaks of "side".
    const struct {
        const char *id;
        Params params;
        const char *reason;
    } cases[] = {
        {"lt_take", {{"index", "9"}}, "Nenhum item corresponde ao parâmetro \"index\"."},
        {"lt_take", {{"index", "-0"}}, "Nenhum item corresponde ao parâmetro \"index\"."},
        {"stat_set", {{"index", "99"}, {"value", "3"}}, "Nenhum item corresponde aos parâmetros \"index\", \"value\"."},
        {"sub", {}, "Nada a fazer: não há item escolhido."},
        {"period_set", {{"name", "Second"}},
         "Parâmetro \"name\" ausente ou inválido: use preGame, first, halftime, second, extra1, extra2, penalties, "
         "fullTime."},
        {"goal", {{"team", "abc"}}, "Parâmetro \"side\" ausente ou inválido: use home, casa, 1, away, a, visitante, "
                                    "visitor, 2."},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.id);
        const QByteArray before = everything();
        const ControlController::Outcome outcome = control.dispatch(k.id, k.params);
        EXPECT_EQ(outcome.status, 400);
        EXPECT_EQ(outcome.reason, QString::fromUtf8(k.reason));
        EXPECT_EQ(everything(), before);
    }
}

// Whole steps saturate instead of wrapping.
TEST_F(Remote, WholeStepsSaturate)
{
    // The largest and smallest 64-bit whole numbers, and the first one beyond them.
    const QString max = "9223372036854775807", min = "-9223372036854775808", over = "9223372036854775808";
    EXPECT_FALSE(run("stoppage_add", {{"minutes", over}})) << "2^63 is no whole number";
    EXPECT_EQ(match().stoppage, 0);
    // The largest step is readable and ends at the limit of 30, where the number one higher was
    // refused as unreadable.
    run("stoppage_add", {{"minutes", max}});
    EXPECT_EQ(match().stoppage, 30);
    run("stoppage_add", {{"minutes", min}});
    EXPECT_EQ(match().stoppage, 0);

    // Index 2 without a side is the home figure of the second statistic. The sum stops at
    // limits::count going up and at 0 coming down.
    run("stat_bump", {{"index", "2"}, {"delta", max}});
    EXPECT_EQ(match().stats[1].home, limits::count);
    run("stat_bump", {{"index", "2"}, {"delta", min}});
    EXPECT_EQ(match().stats[1].home, 0);

    // 14 players and nobody make a ring of 15: 2^63 - 1 steps land where
    // (2^63 - 1) mod 15 = 7 steps do.
    run("player_select", {{"step", max}});
    // Nobody is position 0 and the players are 1 to 14, so seven steps from nobody reach position
    // 7, which is squad index 6.
    EXPECT_EQ(picked(Side::home), player(Side::home, 6));
    run("player_select", {{"step", min}});
    // -2^63 leaves -8 when divided by 15. From position 7 that is -1, which wraps to position 14,
    // squad index 13.
    EXPECT_EQ(picked(Side::home), player(Side::home, 13)) << "7 - 8 = -1: the last";

    // Checks that some item stays selected after the extreme steps, without fixing which one.
    run("media_select", {{"step", max}});
    EXPECT_TRUE(c->media().selection());
    run("media_select", {{"step", min}});
    EXPECT_TRUE(c->media().selection());
}

// A remote action never waits on a dialog at the computer: the sources off
// while live or recording, or a screen output over the app's own screen, are
// refused at once with the reason, and nothing is asked or changed.
TEST_F(Remote, NothingWaitsOnADialogAtTheComputer)
{
    // The hook counts and answers yes. If an action did ask, the count would show it, and the yes
    // would let the action go on and change the snapshot too.
    int asked = 0;
    confirmHook = [&](const QString &, const QString &) {
        ++asked;
        return true;
    };
    ControlController &control = c->controlController();
    // The pipeline has to be on first, because the refusal concerns switching it off.
    EXPECT_EQ(control.dispatch("pipeline_toggle", {}).status, 200);
    ASSERT_TRUE(c->stream().pipelineOn());
    // One flag at a time, so each is shown to block the switch without the other.
    for (bool live : {true, false}) {
        SCOPED_TRACE(live ? "live" : "recording");
        live ? c->stream().setLive(true) : c->stream().setRecording(true);
        const QByteArray before = everything();
        const ControlController::Outcome outcome = control.dispatch("pipeline_toggle", {});
        EXPECT_EQ(outcome.status, 409);
        EXPECT_EQ(outcome.reason, "Encerre a transmissão e a gravação antes de desligar as fontes.");
        EXPECT_EQ(everything(), before);
        c->stream().setLive(false);
        c->stream().setRecording(false);
    }
    EXPECT_EQ(asked, 0);
    // The same request goes through once both flags are down, so it was the flags that caused the
    // refusal above.
    EXPECT_EQ(control.dispatch("pipeline_toggle", {}).status, 200);
    EXPECT_FALSE(c->stream().pipelineOn());

    ScreenSettings screen = c->screen().settings();
    // Chooses the first screen Qt lists, which the answer below treats as the one the app itself
    // is on.
    screen.fillScreenName = QGuiApplication::screens().front()->name();
    c->screen().setSettings(screen);
    const QByteArray before = everything();
    const ControlController::Outcome outcome = control.dispatch("hdmi_toggle", {});
    EXPECT_EQ(outcome.status, 409);
    EXPECT_EQ(outcome.reason, "A saída em tela cobriria o Tavrixel: ligue-a no computador.");
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(asked, 0);
}

// The players a remote steps through: those on the field first.
TEST_F(Remote, PlayersOnTheFieldComeFirst)
{
    EXPECT_EQ(c->footballController().fieldCount(Side::home), 11);
    // Casa14 comes on for Casa5, Casa2 is sent off with a red card, and Casa3 gets a yellow, which
    // leaves him on the field.
    c->footballController().addSubstitutions(Side::home, {{player(Side::home, 4), player(Side::home, 13)}});
    c->footballController().addCard(Side::home, player(Side::home, 1), true);
    c->footballController().addCard(Side::home, player(Side::home, 2), false);
    QStringList names;
    for (const Player &p : c->footballController().playersForPicking(Side::home))
        names << p.name;
    // Those on the field come first in squad order, then the rest in squad order: Casa2 sent off,
    // Casa5 replaced, Casa12 and Casa13 still on the bench.
    EXPECT_EQ(names, (QStringList{"Casa1", "Casa3", "Casa4", "Casa6", "Casa7", "Casa8", "Casa9", "Casa10", "Casa11",
                                  "Casa14", "Casa2", "Casa5", "Casa12", "Casa13"}));
    // 11 starters, with Casa14 in for Casa5 and Casa2 gone: 11 - 1 + 1 - 1 = 10.
    EXPECT_EQ(c->footballController().fieldCount(Side::home), 10);
    EXPECT_TRUE(c->footballController().fieldPlayerIDs(Side::home).contains(player(Side::home, 13)));
    EXPECT_FALSE(c->footballController().fieldPlayerIDs(Side::home).contains(player(Side::home, 1)));
    EXPECT_EQ(c->footballController().fieldCount(Side::away), 11) << "the other side's events do not count";

    // A ring of nobody and the players.
    run("player_select");
    // Without a step the selection goes forward by one, from nobody to the first in the picking
    // order.
    EXPECT_EQ(picked(Side::home), player(Side::home, 0));
    // Casa13 ends the picking order although Casa14 ends the squad, because Casa14 is now on the
    // field. One step further reaches nobody.
    pick(Side::home, player(Side::home, 12));  // the last of the list
    run("player_select");
    EXPECT_FALSE(picked(Side::home));
    pick(Side::home, QUuid::createUuid());  // gone from the squad: as nobody
    run("player_select", {{"step", "2"}});
    // Two steps from nobody give the second in the picking order. That is Casa3 and not Casa2, who
    // was sent off and moved behind the players on the field.
    EXPECT_EQ(picked(Side::home), player(Side::home, 2));

    // Picking the same id again, or no id, lets go.
    run("player_pick", {{"id", player(Side::home, 2).toString(QUuid::WithoutBraces)}});
    EXPECT_FALSE(picked(Side::home));
    pick(Side::home, player(Side::home, 0));
    run("player_pick");
    EXPECT_FALSE(picked(Side::home));

    // A goal without a pick still counts, with nobody named.
    run("goal");
    // The last player_pick left nobody picked, so the score rises while the event has no player
    // id.
    EXPECT_EQ(match().homeScore, 1);
    EXPECT_FALSE(match().events.back().playerID);
}

// Checks first how a side is read from the parameters, then that undoing a goal keeps score and
// events in step.
TEST_F(Remote, SidesAndGoalUndo)
{
    // Case does not matter, "team" stands in when "side" is missing, "side" wins when both are
    // there, and with neither the answer is the home side.
    const struct {
        Params params;
        Side side;
    } cases[] = {
        {{{"side", "away"}}, Side::away},  {{{"side", "AWAY"}}, Side::away},   {{{"side", "a"}}, Side::away},
        {{{"side", "visitante"}}, Side::away}, {{{"side", "Visitor"}}, Side::away}, {{{"side", "2"}}, Side::away},
        {{{"team", "away"}}, Side::away},  {{{"side", "home"}}, Side::home},   {{{"side", "1"}}, Side::home},
        {{{"side", "casa"}}, Side::home},  {{}, Side::home},
        {{{"side", "home"}, {"team", "away"}}, Side::home},
    };
    for (const auto &k : cases)
        EXPECT_EQ(FootballController::sideParam(k.params), k.side) << QStringList(k.params.values()).join(',').toStdString();

    run("goal_undo", {{"side", "home"}});
    EXPECT_EQ(match().homeScore, 0) << "never below 0";
    // A score typed in by hand has no goal events behind it, so the undo finds nothing to remove
    // and lowers the number alone, from 2 to 1.
    Match m = match();
    m.awayScore = 2;
    c->football().setMatch(m);
    run("goal_undo", {{"side", "away"}});
    EXPECT_EQ(match().awayScore, 1) << "no goal event: the score still drops";

    // The own goal by the home side lifts away from 1 to 2. Undoing a goal for away must find this
    // event through the side it was credited to, which brings the score back to 1 and empties the
    // list.
    c->footballController().addGoal(Side::home, std::nullopt, EventKind::ownGoal);  // credited to away
    run("goal_undo", {{"side", "away"}});
    EXPECT_EQ(match().awayScore, 1);
    EXPECT_TRUE(match().events.empty());
}

// A step from the second half goes to extra time; from fullTime there is nothing further, so the
// action is refused instead of starting over.
TEST_F(Remote, PeriodsStepInOrderAndStopAtTheEnd)
{
    Match m = match();
    m.period = MatchPeriod::second;
    c->football().setMatch(m);
    run("period_next");
    EXPECT_EQ(match().period, MatchPeriod::extra1);
    run("period_set", {{"name", "fullTime"}});
    const QByteArray before = everything();
    EXPECT_EQ(c->controlController().dispatch("period_next", {}).status, 409);
    EXPECT_EQ(match().period, MatchPeriod::fullTime);
    EXPECT_EQ(everything(), before);
}

// Checks that selection steps stop at both ends of the rundown, and that taking and toggling
// follow the selection.
TEST_F(Remote, LowerThirdSelectionMovesWithoutWrapping)
{
    run("lt_next");
    run("lt_next");
    run("lt_next");
    run("lt_next");
    // Three steps reach the fourth and last entry; the fourth step is refused and the selection
    // stays instead of returning to the first.
    EXPECT_EQ(c->lowerThirds().selection(), idAt(3));
    run("lt_prev");
    EXPECT_EQ(c->lowerThirds().selection(), idAt(2));
    // The smallest 64-bit number has no positive counterpart, so code that negates the step or
    // adds it unchecked would overflow. The expected result is to stop at the first entry.
    c->lowerThirdsController().moveLowerThirdSelection(std::numeric_limits<qint64>::min());
    EXPECT_EQ(c->lowerThirds().selection(), idAt(0));

    // Take without an index while another is on air: the selection goes on.
    c->lowerThirdsController().takeLowerThird();
    c->lowerThirds().setSelection(idAt(2));
    run("lt_take");
    // Gives the change from the first lower third to the third a second of test time to complete
    // before it is read.
    advance(1);
    EXPECT_EQ(c->lowerThirds().onAirID(), idAt(2));
    run("lt_toggle");
    EXPECT_FALSE(c->lowerThirds().onAirID());

    // With an empty rundown there is nothing to take or select, and the reason tells the operator
    // where to add an entry.
    c->lowerThirds().setRundown({});
    EXPECT_EQ(c->controlController().dispatch("lt_take", {}).reason,
              "O roteiro de tarjas está vazio: adicione uma tarja na página GC.");
}

namespace {

// A show as a first start leaves it: one source, the two default channels,
// the sample rundown, verses and announcements, no playlist, no players, no
// sting chosen, nothing on air.
class FreshShow : public test::ControllerFixture {
public:
    // A new controller on a new state file.
    void renew()
    {
        // The old controller is destroyed before SetUp builds the next one, so the two do not
        // exist side by side on the fixture's clock and scheduler.
        c.reset();
        SetUp();
        // A constant time, so that time passing during a test cannot make two snapshots differ.
        c->wallClock = [] { return QDateTime(QDate(2026, 5, 10), QTime(15, 0), Qt::UTC); };
        // A recording writes below the test's own home.
        StreamSettings s = c->stream().settings();
        s.recordFolder = test::freshFolder("gravacoes");
        c->stream().setSettings(s);
    }
    ControlController::Outcome dispatch(const QString &id, const Params &params = {})
    {
        return c->controlController().dispatch(id, params);
    }
};

// Readable as an id but belonging to no player or event, so in the sub and event_show rows it is
// the operation that refuses, with 409.
const QString someone = QUuid::createUuid().toString(QUuid::WithoutBraces);

} // namespace

// Every action of the catalogue on a fresh show: one that answers 200 changed
// the state a client reads (or is marked as acting without such a change);
// one that cannot act answers 409 with what it needs and changed nothing. An
// action missing from the table fails.
TEST_F(FreshShow, EveryActionActsOrSaysWhatItNeeds)
{
    // The expected status follows from the fresh show: cut has one source and nothing to change
    // to, media_pick has an empty playlist, and lt_prev already stands at the first entry while
    // lt_next can move. Changing the defaults of a first start may therefore change rows here.
    const struct Row {
        const char *id;
        Params params;
        int status;
    } rows[] = {
        // Answered 200 and changed nothing, once.
        {"media_toggle", {}, 409}, {"media_pause", {}, 409}, {"media_next", {}, 409}, {"media_take", {}, 409},
        {"media_select", {}, 409}, {"media_pick", {{"index", "1"}}, 409}, {"media_play", {{"index", "1"}}, 409},
        {"media_seek", {}, 409}, {"media_seek_to", {{"seconds", "3"}}, 409},
        {"live_stop", {}, 409},
        {"player_select", {}, 409}, {"player_clear", {{"side", "away"}}, 409}, {"player_pick", {}, 409},
        {"goal_anim", {}, 409},
        {"sound_goal", {}, 409}, {"sound_intro", {}, 409},
        {"cut", {}, 409}, {"auto", {}, 409},
        {"bitrate_up", {}, 409},
        {"live_start", {}, 409},
        {"countdown_add", {}, 409},
        // The rest of the catalogue.
        {"live_toggle", {}, 409}, {"rec_toggle", {}, 200}, {"pipeline_toggle", {}, 200},
        {"bitrate_mode", {{"name", "fixed"}}, 200}, {"preview", {{"index", "1"}}, 409},
        {"program", {{"index", "1"}}, 409}, {"fade_time", {{"seconds", "1"}}, 200},
        {"mute", {{"index", "1"}}, 200}, {"pfl", {{"index", "2"}}, 200}, {"gain_set", {{"index", "1"}, {"db", "-6"}}, 200},
        {"master_set", {{"db", "-6"}}, 200}, {"gain", {{"index", "2"}}, 200}, {"master_mute", {}, 200},
        {"master_gain", {}, 200},
        {"clear_all", {}, 200}, {"page", {{"name", "media"}}, 200}, {"sdi_toggle", {}, 409}, {"hdmi_toggle", {}, 409},
        {"lt_toggle", {}, 200}, {"lt_take", {}, 200}, {"lt_out", {}, 409}, {"lt_next", {}, 200}, {"lt_prev", {}, 409},
        {"crawl_toggle", {}, 200}, {"logo_toggle", {}, 200}, {"clock_toggle", {}, 200},
        {"scorebug_toggle", {}, 200}, {"match_clock", {}, 200}, {"match_clock_adjust", {{"seconds", "30"}}, 200},
        {"period_next", {}, 200}, {"goal", {}, 200}, {"own_goal", {}, 200}, {"goal_undo", {}, 409}, {"yellow", {}, 200},
        {"red", {}, 200}, {"penalty_goal", {}, 200}, {"sub", {{"in", someone}}, 409}, {"stoppage_add", {}, 200},
        {"period_set", {{"name", "halftime"}}, 200}, {"clock_reset", {}, 200}, {"pen_add", {}, 200},
        {"pen_undo", {}, 409}, {"pen_reset", {}, 200}, {"stat_bump", {{"index", "1"}}, 200},
        {"stat_set", {{"index", "1"}, {"value", "70"}}, 200}, {"event_show", {{"id", someone}}, 409},
        {"banner_hide", {}, 409}, {"sound_stop", {}, 409}, {"panel", {{"name", "intro"}}, 200}, {"panel_hide", {}, 409},
        {"ticker_toggle", {}, 409}, {"sports_hide", {}, 200},
        {"ad_break", {}, 409}, {"sponsors_toggle", {}, 200}, {"lframe_toggle", {}, 200}, {"media_clear", {}, 200},
        {"countdown_toggle", {}, 200}, {"lyrics_toggle", {}, 200}, {"holyrics_toggle", {}, 200}, {"web_toggle", {}, 200},
        {"web_scroll", {}, 409}, {"web_top", {}, 409}, {"announce_toggle", {}, 200}, {"announce_next", {}, 409},
        {"offering_toggle", {}, 200}, {"verse_toggle", {}, 200}, {"verse_next", {}, 409}, {"verse_prev", {}, 409},
        {"verse_show", {{"index", "1"}}, 200}, {"church_clear", {}, 200},
    };
    // Holds pointers into rows, which outlives it. The loop below walks the catalog and not the
    // table, so an action without a row is noticed.
    QHash<QString, const Row *> byId;
    for (const Row &row : rows)
        byId.insert(row.id, &row);
    for (const ControlAction &entry : c->controlController().catalog()) {
        SCOPED_TRACE(entry.id.toStdString());
        const Row *row = byId.value(entry.id);
        // Fatal, because the row is dereferenced a few lines further down.
        ASSERT_TRUE(row) << "an action the table does not cover";
        // A new show for each action, so the result does not depend on what the actions before it
        // did or on the order of the catalog.
        renew();
        // Marks the actions that may answer 200 without a visible change in the snapshot; they are
        // left out of the check for a change below.
        const bool alwaysActs = c->controlController().findAction(entry.id)->alwaysActs;
        const QByteArray before = test::everything(*c);
        const ControlController::Outcome outcome = dispatch(entry.id, row->params);
        EXPECT_EQ(outcome.status, row->status) << outcome.reason.toStdString();
        if (outcome.status == 409) {
            EXPECT_FALSE(outcome.reason.isEmpty());
            EXPECT_EQ(test::everything(*c), before) << "a refusal changed the show: " << outcome.reason.toStdString();
        } else if (outcome.status == 200 && !alwaysActs) {
            EXPECT_NE(test::everything(*c), before) << "answered 200 and changed nothing";
        }
        // Holds for both outcomes: the reason travels in the answer and not as a message at the
        // computer.
        EXPECT_FALSE(c->errorMessage()) << "no box on the operator's window";
    }
}

// Where the fresh show cannot show it: the end of a list, a step each way.
TEST_F(FreshShow, TheEndsOfAListAreSaid)
{
    // Two entries are enough to reach both ends: the selection starts on the last, so lt_next is
    // refused, one lt_prev succeeds and the next one is refused.
    rundownOf(2);
    c->lowerThirds().setSelection(idAt(1));
    const QByteArray before = test::everything(*c);
    ControlController::Outcome outcome = dispatch("lt_next");
    EXPECT_EQ(outcome.status, 409);
    EXPECT_EQ(outcome.reason, "A tarja escolhida já é a última do roteiro.");
    EXPECT_EQ(test::everything(*c), before);
    EXPECT_EQ(dispatch("lt_prev").status, 200);
    EXPECT_EQ(dispatch("lt_prev").reason, "A tarja escolhida já é a primeira do roteiro.");

    Match m = c->football().match();
    // Set directly instead of stepping through the periods, since only the refusal at the end is
    // of interest.
    m.period = MatchPeriod::fullTime;
    c->football().setMatch(m);
    EXPECT_EQ(dispatch("period_next").reason, "O jogo já está no último período.");

    // The countdown off is what is missing, not a number.
    EXPECT_EQ(dispatch("countdown_add", {{"seconds", "30"}}).reason, "A contagem regressiva não está no ar.");
}
