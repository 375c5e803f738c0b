/*
 * Drives the football controller as an operator would and checks the match it keeps, the state it
 * puts on air, its texts and its sounds. A call on footballController() changes the match and the
 * on-air SportsState at once and may leave later steps pending, which run as the test calls
 * advance(). The match clock runs on a separate wall clock that some tests replace. Football
 * records sounds in a list, while FootballStings sends them through a real sound board.
 */
#include "../audio/AudioTestSupport.h"
#include "audio/AudioRouter.h"
#include "audio/SoundBoard.h"
#include "core/StateStore.h"
#include "football/SportsState.h"
#include "graphics/ltops_support.h"
#include "graphics/renderer/EditTarget.h"

#include <QProcess>
#include <QFile>
#include <QProcess>
#include <QTimeZone>

#include <array>
#include <atomic>
#include <limits>
#include <thread>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace tvx;

// How long a test waits for what happens eventually, however busy the machine.
constexpr int kEventually = 120000;

namespace {

class Football : public test::ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        c->footballController().playSound = [this](const QString &path, double volume) -> std::optional<QString> {
            played << QStringLiteral("%1@%2").arg(path).arg(volume);
            return failSound ? std::optional<QString>("Não consegui tocar " + path) : std::nullopt;
        };
    }

    // A squad of `n` players numbered 1..n, the first eleven starting.
    std::vector<Player> squad(int n, const QString &prefix = "P")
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
    void withSquads()
    {
        // The match is edited as a copy and handed back through setMatch, which is what carries
        // the change to the on-air state. With 14 players, numbers 12 to 14 are the reserves.
        Match m = c->football().match();
        m.home.players = squad(14, "Casa");
        m.away.players = squad(14, "Fora");
        c->football().setMatch(m);
    }
    // Gives a null id when the side has no player with that number, so callers need withSquads()
    // first.
    QUuid player(Side side, qint64 number) const
    {
        for (const Player &p : c->football().match().team(side).players)
            if (p.number == number)
                return p.id;
        return {};
    }
    // A copy of the state at the moment of the call. It does not follow the clock, so a test has
    // to read it again after each advance().
    const SportsState sports() const { return onAir().part<SportsState>(); }

    QStringList played;
    bool failSound = false;
};

} // namespace

// ---- the goal sequence on the media clock ----------------------------------------

TEST_F(Football, AGoalPlaysItsWholeSequence)
{
    Match m = c->football().match();
    m.theme.goalSoundPath = "/tmp/gol.wav";
    m.theme.soundVolume = 0.7;
    c->football().setMatch(m);
    // The clock stands still until advance(), so what the goal stamps immediately can be compared
    // with t exactly. Steps that run later are allowed 6 ms.
    const double t = now();
    c->footballController().addGoal(Side::home, std::nullopt, EventKind::goal);

    EXPECT_EQ(c->football().match().homeScore, 1);
    EXPECT_EQ(played, QStringList{"/tmp/gol.wav@0.7"});
    EXPECT_TRUE(c->football().scorebugOn());
    EXPECT_TRUE(c->football().sportsBannerOn());
    SportsState s = sports();
    EXPECT_EQ(s.scorebug.to, 1);
    EXPECT_DOUBLE_EQ(s.scorebug.duration, 1.0);
    EXPECT_DOUBLE_EQ(s.goalAnimStart, t);
    EXPECT_EQ(s.goalAnimSide, Side::home);
    // The match already carries the new score, but the time given for the home score lies 2.1 s
    // ahead, inside the goal animation. The away side keeps -1000, the value that stands for no
    // change so far.
    EXPECT_DOUBLE_EQ(s.homeScoreAt, t + 2.1);
    EXPECT_EQ(s.awayScoreAt, -1000);
    EXPECT_FALSE(s.banner.shown(t));
    EXPECT_EQ(s.match->homeScore, 1);

    // The steps land on either side of the two deadlines: 2.25 and 2.35 around the entry at 2.3,
    // then 11.25 and 11.35 around the exit at 11.3, which is the entry plus 1 s to come in and 8 s
    // standing.
    advance(2.25);
    EXPECT_FALSE(sports().banner.shown(now())) << "the banner waits 2.3 s";
    advance(0.1);
    s = sports();
    ASSERT_TRUE(s.bannerData);
    EXPECT_EQ(s.bannerData->title, "GOL");
    EXPECT_EQ(s.bannerData->line1, "GOL DO MANDANTE");
    EXPECT_EQ(s.bannerData->scoreline, "MAN 1 × 0 VIS");
    EXPECT_NEAR(s.banner.start, t + 2.3, 0.006);
    EXPECT_EQ(s.banner.to, 1);

    advance(8.9);  // t + 11.25: still up
    EXPECT_EQ(sports().banner.to, 1);
    advance(0.1);
    s = sports();
    EXPECT_EQ(s.banner.to, 0) << "the banner leaves by itself at t + 11.3";
    EXPECT_NEAR(s.banner.start, t + 11.3, 0.006);
    EXPECT_DOUBLE_EQ(s.banner.duration, 0.55);
    // The controller reports the banner as off from the start of its exit, although the fade still
    // has 0.55 s to run.
    EXPECT_FALSE(c->football().sportsBannerOn());
    EXPECT_TRUE(s.bannerData) << "the content stays while it leaves";
}

TEST_F(Football, TwoGoalsOneSecondApartGiveOneBannerWithTheSecondScore)
{
    int entries = 0;
    double lastStart = -1;
    const double t = now();
    c->footballController().addGoal(Side::home, std::nullopt, EventKind::goal);
    advance(1.0);
    c->footballController().addGoal(Side::home, std::nullopt, EventKind::goal);
    // The loop covers t + 1 to t + 11. That takes in the first goal's entry time, t + 2.3, which
    // must pass without a banner, and stops before the second banner leaves at t + 12.3. A new
    // start time on a banner that is up counts as one entry.
    for (int i = 0; i < 2000; ++i) {  // 10 s in 5 ms steps
        advance(0.005);
        const SportsState s = sports();
        if (s.banner.to == 1 && s.banner.start != lastStart) {
            ++entries;
            lastStart = s.banner.start;
        }
    }
    EXPECT_EQ(entries, 1);
    EXPECT_NEAR(lastStart, t + 1.0 + 2.3, 0.006);
    ASSERT_TRUE(sports().bannerData);
    EXPECT_EQ(sports().bannerData->scoreline, "MAN 2 × 0 VIS");
}

TEST_F(Football, ClearingVoidsPendingSteps)
{
    c->footballController().addGoal(Side::away, std::nullopt, EventKind::goal);
    advance(1.0);
    c->footballController().hideSportsOverlays();
    // This reaches t + 13, beyond both the entry at t + 2.3 and the exit at t + 11.3, so any step
    // that had survived would have shown itself.
    advance(12);
    EXPECT_FALSE(sports().bannerData) << "the banner never enters";
    EXPECT_FALSE(c->football().sportsBannerOn());
    EXPECT_EQ(sports().goalAnimStart, -1000);
    EXPECT_TRUE(c->football().scorebugOn()) << "the scorebug is not touched";

    // A panel swap cancelled within its gap never brings the new panel in.
    c->footballController().showPanel(SportsPanel::officials);
    advance(2);
    c->footballController().showPanel(SportsPanel::stats);
    // Half of the 0.6 s gap: the old panel is on its way out and the new one is still pending when
    // hidePanel is called.
    advance(0.3);
    c->footballController().hidePanel();
    advance(2);
    EXPECT_EQ(sports().panelKind, SportsPanel::officials);
    EXPECT_EQ(sports().panel.to, 0);
    EXPECT_FALSE(c->football().sportsPanelOn());
}

TEST_F(Football, PanelsSwapWithAGap)
{
    c->footballController().showPanel(SportsPanel::lineupHome);
    EXPECT_DOUBLE_EQ(sports().panel.duration, 2.2);
    EXPECT_EQ(sports().panelKind, SportsPanel::lineupHome);
    c->footballController().showPanel(SportsPanel::lineupHome);
    EXPECT_FALSE(c->football().sportsPanelOn()) << "showing the panel on air takes it off";

    // The lineup taken off a moment ago is still leaving, so this is a swap as well. The 1.5 s
    // that follow outlast its gap.
    c->footballController().showPanel(SportsPanel::officials);
    advance(1.5);
    const double swap = now();
    c->footballController().showPanel(SportsPanel::stats);
    // The two answers differ during a swap: sportsPanelOn() names the panel asked for at once,
    // while panelKind keeps the one being drawn until the gap ends.
    EXPECT_EQ(c->football().sportsPanelOn(), SportsPanel::stats);
    SportsState s = sports();
    EXPECT_EQ(s.panelKind, SportsPanel::officials) << "the old panel leaves with its content";
    EXPECT_DOUBLE_EQ(s.panel.duration, 0.55);
    // 0.59 s is just short of the 0.6 s gap and 0.61 s just past it. The gap is a little longer
    // than the 0.55 s exit, so the old panel is gone before its content is exchanged.
    advance(0.59);
    EXPECT_EQ(sports().panelKind, SportsPanel::officials);
    advance(0.02);
    s = sports();
    EXPECT_EQ(s.panelKind, SportsPanel::stats);
    EXPECT_NEAR(s.panel.start, swap + 0.6, 0.006);
    EXPECT_DOUBLE_EQ(s.panel.duration, 1.0);
    EXPECT_EQ(s.panel.from, 0);
}

TEST_F(Football, BannersReplaceAndStay)
{
    SportsBanner a;
    a.title = "A";
    SportsBanner b;
    b.title = "B";
    c->footballController().showBanner(a, 0);
    EXPECT_EQ(sports().bannerData->title, "A") << "no delay, nothing visible: at once";
    advance(1.5);
    // With a banner visible, even a delay of 0 has to wait 0.6 s for the old one to leave, and the
    // old title stays in the state until then.
    const double t = now();
    c->footballController().showBanner(b, 0);
    EXPECT_EQ(sports().bannerData->title, "A");
    advance(0.62);
    EXPECT_EQ(sports().bannerData->title, "B");
    EXPECT_NEAR(sports().banner.start, t + 0.6, 0.006);

    // A delay longer than the exit wins.
    advance(1.5);
    // The waits are not added up: the longer of 2.3 and 0.6 counts, so B is still there at 2.0 s
    // and A has entered by 2.35 s.
    const double t2 = now();
    c->footballController().showBanner(a, 2.3);
    advance(2.0);
    EXPECT_EQ(sports().bannerData->title, "B");
    advance(0.35);
    EXPECT_NEAR(sports().banner.start, t2 + 2.3, 0.006);

    // bannerSeconds 0: no automatic exit.
    Match m = c->football().match();
    m.theme.bannerSeconds = 0;
    c->football().setMatch(m);
    c->footballController().showBanner(b, 0);
    // Past the 0.6 s in which the previous banner leaves. The minute that follows is far longer
    // than the exit of a timed banner would take.
    advance(0.7);
    advance(60);
    EXPECT_EQ(sports().banner.to, 1);
    EXPECT_TRUE(c->football().sportsBannerOn());
}

// A card logged while a goal's banner stands: the card's banner replaces it,
// and the goal banner's own exit, still pending, never takes the card off.
TEST_F(Football, AReplacedBannersPendingExitLeavesTheNewOne)
{
    withSquads();
    c->football().setAutoShowEvents(true);
    Match m = c->football().match();
    // Without a goal animation the banner has nothing to wait for, so its title can be checked
    // right after addGoal, with no advance().
    m.theme.goalStyle = GoalAnimStyle::off;
    c->football().setMatch(m);
    const double t = now();
    c->footballController().addGoal(Side::home, player(Side::home, 9), EventKind::goal);  // exit due at t + 1 + 8
    ASSERT_EQ(sports().bannerData->title, "GOL");
    advance(5);
    c->footballController().addCard(Side::away, player(Side::away, 4), false);
    EXPECT_EQ(sports().banner.to, 0) << "the goal banner leaves first";
    EXPECT_EQ(sports().bannerData->title, "GOL");
    advance(0.62);
    const SportsState in = sports();
    EXPECT_EQ(in.bannerData->title, "CARTÃO AMARELO");
    EXPECT_EQ(in.bannerData->line1, "4  FORA4");
    EXPECT_NEAR(in.banner.start, t + 5.6, 0.006);
    EXPECT_EQ(in.banner.from, 0) << "the new banner enters from nothing";

    // From t + 5.62 to t + 9.05, just after the goal banner's exit was due at t + 9. If that step
    // still acted, it would take down the card's banner, which came in at t + 5.6.
    advance(9.05 - 5.62);  // past the goal banner's exit time
    EXPECT_EQ(sports().banner.to, 1);
    EXPECT_EQ(sports().bannerData->title, "CARTÃO AMARELO");
    EXPECT_TRUE(c->football().sportsBannerOn());
    // This arrives at t + 14.65, just past the exit at t + 14.6.
    advance(5.6);  // the card's own exit, at t + 5.6 + 1 + 8
    EXPECT_EQ(sports().banner.to, 0);
    EXPECT_NEAR(sports().banner.start, t + 14.6, 0.006);
    EXPECT_FALSE(c->football().sportsBannerOn());
}

TEST_F(Football, ScorebugAndTickerToggles)
{
    c->footballController().toggleScorebug();
    EXPECT_DOUBLE_EQ(sports().scorebug.duration, 1.0);
    c->footballController().toggleScorebug();
    EXPECT_DOUBLE_EQ(sports().scorebug.duration, 0.55);
    EXPECT_EQ(sports().scorebug.to, 0);

    withSquads();
    EXPECT_TRUE(sports().tickerSegments.empty()) << "the ticker off is not refreshed";
    c->footballController().toggleLineupTicker();
    const double start = sports().tickerStart;
    // Two segments for each team: first its name, then its line of players. Index 1 is therefore
    // the home players.
    ASSERT_EQ(sports().tickerSegments.size(), 4u);
    EXPECT_DOUBLE_EQ(sports().ticker.duration, 0.6);
    advance(3);
    // The pause puts the clock 3 s past tickerStart, so a scroll restarted by the edit would show
    // a different start time.
    Match m = c->football().match();
    m.home.players[0].name = "Renomeado";
    c->football().setMatch(m);
    EXPECT_TRUE(sports().tickerSegments[1].text.startsWith("1 RENOMEADO")) << sports().tickerSegments[1].text.toStdString();
    EXPECT_EQ(sports().tickerStart, start) << "a change of text does not restart the scroll";
    c->footballController().toggleLineupTicker();
    // Taking the ticker off changes its fade alone. Text and scroll position must hold, or the
    // line would jump or go blank while it leaves.
    EXPECT_EQ(sports().tickerSegments.size(), 4u);
    EXPECT_EQ(sports().tickerStart, start);
    EXPECT_EQ(sports().ticker.to, 0);
}

TEST_F(Football, StingsGoThroughTheSoundBoard)
{
    c->footballController().playGoalSound();
    EXPECT_TRUE(played.isEmpty()) << "no sound chosen, nothing plays";
    EXPECT_FALSE(c->errorMessage());

    // The hook receives the question put to the operator and gives a path, or nothing for a
    // cancelled choice. This one answers the opening sting only, so asking for the goal sound,
    // chooseSound(true), counts as cancelled.
    c->footballController().soundChooser = [](const QString &message) -> std::optional<QString> {
        return message == "Vinheta de abertura / pré-jogo" ? std::optional<QString>("/tmp/abertura.mp3")
                                                            : std::nullopt;
    };
    c->footballController().chooseSound(true);
    EXPECT_FALSE(c->football().match().theme.goalSoundPath) << "a cancelled choice changes nothing";
    c->footballController().chooseSound(false);
    EXPECT_EQ(c->football().match().theme.introSoundPath, "/tmp/abertura.mp3");

    // The call is recorded before the failure is returned, so the test sees both that the sting
    // was tried, at the default volume of 1, and that its error reached the operator.
    failSound = true;
    c->footballController().showPanel(SportsPanel::intro);
    EXPECT_EQ(played, QStringList{"/tmp/abertura.mp3@1"});
    EXPECT_EQ(c->errorMessage(), "Não consegui tocar /tmp/abertura.mp3");
    EXPECT_EQ(c->football().sportsPanelOn(), SportsPanel::intro) << "the graphics go on regardless";

    // Until the sound board is there, a chosen sting is reported, never lost quietly.
    c->footballController().playSound = nullptr;
    // The message from the failed sting above has to go first, or the next check would pass on the
    // old text.
    c->setErrorMessage(std::nullopt);
    c->footballController().playIntroSound();
    ASSERT_TRUE(c->errorMessage());
    EXPECT_TRUE(c->errorMessage()->startsWith("Não consegui tocar abertura.mp3"));
}

// The stings on the real sound board: a goal's sting reaches the audio
// router's jingles key, which the programme's "Vinhetas" channel mixes in.
class FootballStings : public test::ControllerFixture {
protected:
    void SetUp() override
    {
        // The board has to be in place before the base class sets up the controller. Football does
        // it the other way round because it changes a controller that already exists.
        soundBoard = &board;
        ControllerFixture::SetUp();
    }
    // On a manual clock the sound moves on with render() alone, so a sting that has started keeps
    // playing until the test renders or stops it.
    SoundBoard board{SoundBoard::Clock::manual};
};

TEST_F(FootballStings, AGoalStingReachesTheJinglesKeyAndAMissingFileIsNamed)
{
    const QString folder = test::freshFolder("vinhetas");
    test::writeWav(folder + "/gol.wav", {test::sine(440, 0.8f, 4800)}, 48000);
    Match m = c->football().match();
    m.theme.goalSoundPath = folder + "/gol.wav";
    m.theme.soundVolume = 0.5;
    c->football().setMatch(m);
    // Decoding begins when the match names the file. Waiting here makes the goal find its sting
    // ready, so that it counts as playing as soon as addGoal returns.
    ASSERT_TRUE(test::processEventsUntil([&] { return board.ready(folder + "/gol.wav"); }, kEventually));

    float peak = 0;
    // Listens to what the board delivers under the jingles key and keeps the loudest sample of the
    // first channel. It refers to a local variable, so it is removed again before the test ends.
    AudioRouter::shared().setSink([&](const QString &key, const AudioRouter::Channels &ch) {
        if (key == "media:vinhetas")
            for (float v : ch.front())
                peak = std::max(peak, std::fabs(v));
    });
    c->footballController().addGoal(Side::home, std::nullopt, EventKind::goal);
    EXPECT_FALSE(c->errorMessage()) << c->errorMessage().value_or("").toStdString();
    EXPECT_EQ(board.playing(), 1);
    // 2400 frames are 50 ms at 48 kHz, or 22 periods of the 440 Hz tone, enough to meet its peak.
    // An amplitude of 0.8 at volume 0.5 gives the expected 0.4.
    std::vector<float> l(2400), r(2400);
    board.render(2400, l.data(), r.data());
    AudioRouter::shared().setSink(nullptr);
    EXPECT_NEAR(peak, 0.4f, 0.01f) << "the theme's volume applies";

    // Silences the first sting, so that the count of 0 at the end speaks for the missing file
    // alone.
    board.stopAll();
    m = c->football().match();
    m.theme.goalSoundPath = folder + "/sumiu.wav";
    c->football().setMatch(m);
    // ready() also turns true for a file that cannot be found: it means that the attempt is over,
    // not that there is sound to play.
    ASSERT_TRUE(test::processEventsUntil([&] { return board.ready(folder + "/sumiu.wav"); }, kEventually));
    c->footballController().addGoal(Side::away, std::nullopt, EventKind::goal);
    EXPECT_EQ(c->errorMessage(), "Não consegui tocar sumiu.wav: arquivo não encontrado");
    EXPECT_EQ(board.playing(), 0);
    EXPECT_EQ(c->football().match().awayScore, 1) << "the goal counts regardless";
}

// Goals whose long sting is still being decoded: each is on air at once and
// whole (no frame shows the new score without its animation, flash, scorebug
// and banner), and the sting starts when its decode ends. A goal that waited
// for its sting would return with the sting decoded: each goal is on air
// when its call returns, its sting still decoding.
TEST_F(FootballStings, AGoalGoesOnAirWholeWithoutWaitingForItsSting)
{
    const QString ffmpeg = test::findProgram("ffmpeg");
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString folder = test::freshFolder("vinheta-longa");
    ASSERT_EQ(QProcess::execute(ffmpeg, {"-v", "error", "-f", "lavfi", "-i",
                                         "aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t):s=44100:d=20",
                                         folder + "/gol1.mp3"}),
              0);
    constexpr int kGoals = 5;
    // Each goal gets a file of its own, because a path already decoded would be ready at once and
    // leave nothing to wait for.
    for (int k = 2; k <= kGoals; ++k)
        ASSERT_TRUE(QFile::copy(folder + "/gol1.mp3", folder + QStringLiteral("/gol%1.mp3").arg(k)));
    // The first goal of a process pays once for what every later one reuses.
    c->footballController().addGoal(Side::away, std::nullopt, EventKind::goal);
    advance(1);

    // Written by one thread and read by the other, hence atomic. The score is the index, so slot 0
    // stays unused.
    std::array<std::atomic<double>, kGoals + 1> goalAt{};  // by the home score
    std::array<std::atomic<int>, kGoals + 1> shown{};
    std::atomic<int> torn{0};
    std::atomic<bool> done{false};
    // Reads the on-air state over and over while the main thread scores, as a drawing thread
    // might, to catch a moment when just part of a goal has been published.
    std::thread reader([&] {
        while (!done) {
            // One snapshot serves the whole check. Reading the fields from several snapshots could
            // mix two states and report a tear that was never on air.
            const SportsState s = c->renderer()->snapshot().part<SportsState>();
            std::this_thread::yield();
            // The score is 0 until the first home goal. The warm-up goal went to the away side, so
            // it does not disturb this numbering.
            const qint64 k = s.match->homeScore;
            if (k < 1 || k > kGoals)
                continue;
            ++shown[size_t(k)];
            const double t = goalAt[size_t(k)];
            // The animation must start at the goal's own time and the score follow 2.1 s later, as
            // for a goal without a sting. One part lagging behind the score is enough to count the
            // frame as torn.
            if (s.goalAnimStart != t || s.homeScoreAt != t + 2.1 || s.scorebug.to != 1 || !s.bannerData)
                ++torn;
        }
    });
    int decoding = 0;
    int stillDecoding = 0;
    int onAirAtReturn = 0;
    int playingBefore = 0;
    for (int k = 1; k <= kGoals; ++k) {
        const QString sting = folder + QStringLiteral("/gol%1.mp3").arg(k);
        Match m = c->football().match();
        m.theme.goalSoundPath = sting;
        c->football().setMatch(m);  // its decode starts here
        decoding += board.ready(sting) ? 0 : 1;
        // An earlier sting decoded before the next goal still sounds (the
        // board's clock is stopped); one let go while decoding never starts.
        playingBefore = board.playing();
        // Stored before the goal is published. The reader may see score k immediately, and with
        // the time still at 0 it would count a whole goal as torn.
        goalAt[size_t(k)] = now();
        c->footballController().addGoal(Side::home, std::nullopt, EventKind::goal);
        stillDecoding += board.ready(sting) ? 0 : 1;
        onAirAtReturn += c->renderer()->snapshot().part<SportsState>().match->homeScore == k ? 1 : 0;
        // Holds the clock and the next goal back until the reader has met this score in more than
        // 20 frames. Otherwise a slow reader could skip a goal and the test would pass without
        // having looked.
        EXPECT_TRUE(test::processEventsUntil([&] { return shown[size_t(k)] > 20; }, kEventually));
        advance(1);
    }
    done = true;
    // The reader uses the controller and these local counters, so it must have ended before they
    // are read or destroyed.
    reader.join();

    // This count gives the next two their meaning: had a sting been ready beforehand, an immediate
    // return would not show that the goal did not wait.
    EXPECT_EQ(decoding, kGoals) << "each sting was decoding when its goal came";
    EXPECT_EQ(onAirAtReturn, kGoals) << "each goal is on air when its call returns";
    EXPECT_EQ(stillDecoding, kGoals) << "no goal waited for its sting's decode";
    int frames = 0;
    for (const std::atomic<int> &n : shown)
        frames += n;
    EXPECT_EQ(torn, 0) << "of " << frames << " frames with a new score";
    // Its decode ends when a busy machine lets it.
    EXPECT_TRUE(test::processEventsUntil([&] { return board.playing() == playingBefore + 1; }, kEventually))
        << "the last sting starts late";
}

// ---- the on-air state and its observer ---------------------------------------------

TEST_F(Football, ScoreTimesFollowScoreChangesOnly)
{
    EXPECT_EQ(sports().homeScoreAt, -1000);
    EXPECT_EQ(sports().goalAnimStart, -1000);
    EXPECT_FALSE(sports().bannerData);
    Match m = c->football().match();
    m.venue = "Outro";
    c->football().setMatch(m);
    EXPECT_EQ(sports().homeScoreAt, -1000);
    m.homeScore = 3;
    m.awayScore = 2;
    advance(1);
    // A score typed into the match counts as changed now. The delay of 2.1 s belongs to addGoal,
    // which has an animation to play first.
    c->football().setMatch(m);
    EXPECT_DOUBLE_EQ(sports().homeScoreAt, now());
    EXPECT_DOUBLE_EQ(sports().awayScoreAt, now());
    EXPECT_EQ(sports().match->venue, "Outro");
}

TEST_F(Football, AMatchChangeDuringALiveEditReachesStateAndWorkingCopy)
{
    // An open edit keeps two states, the one on air and a working copy. A match change has to
    // reach both, or the copy would still hold the old match when the edit ends.
    c->layers().setCrawlText("antes");
    c->lowerThirdsController().beginEdit(EditTarget::crawl);
    Match m = c->football().match();
    m.competition = "Final";
    c->football().setMatch(m);
    // Both values are read within one withLive call, so they belong to the same moment.
    const auto [state, draft] = c->renderer()->withLive([](Renderer::Live &live) {
        return std::pair{live.state.part<SportsState>().match->competition, live.draft.part<SportsState>().match->competition};
    });
    EXPECT_EQ(state, "Final");
    EXPECT_EQ(draft, "Final");
    c->lowerThirdsController().cancelEdit();
    EXPECT_EQ(sports().match->competition, "Final");
}

TEST_F(Football, SavedMatchSurvivesARestartOfTheController)
{
    withSquads();
    c->footballController().addGoal(Side::away, player(Side::away, 9), EventKind::penaltyGoal);
    // Forces the pending save to disk now, because the controller is about to be destroyed.
    ASSERT_TRUE(c->flushSave());
    const Match written = c->football().match();
    const QString path = c->stateStore().path();
    // The match and the path were copied out beforehand. The old controller is gone before the new
    // one opens the same file, and the new one takes its place in the fixture with the same
    // scheduler and clock.
    c.reset();
    AppController::Services services;
    services.scheduler = &scheduler;
    services.clock = &clock;
    services.stateFile = path;
    c = std::make_unique<AppController>(services);
    EXPECT_EQ(c->football().match(), written);
    EXPECT_EQ(sports().homeScoreAt, -1000) << "loading a saved score is no score change";
}

// ---- clock and events --------------------------------------------------------------

TEST_F(Football, MatchClockStateMachine)
{
    QDateTime wall(QDate(2026, 12, 14), QTime(15, 0), QTimeZone::utc());
    // The lambda refers to the local variable, so moving wall on moves the match clock. advance()
    // plays no part in this test.
    c->wallClock = [&wall] { return wall; };
    auto clockText = [&] { return c->football().match().clockText(wall); };

    c->footballController().toggleMatchClock();
    EXPECT_EQ(c->football().match().period, MatchPeriod::first);
    EXPECT_TRUE(c->football().match().clockRunning);
    wall = wall.addSecs(600);
    EXPECT_EQ(clockText(), "10:00");
    // Stopping banks the 600 s played and clears the start time, so the next 300 s of wall time do
    // not count. Resuming adds to the bank: 600 + 5 s reads 10:05.
    c->footballController().toggleMatchClock();
    EXPECT_FALSE(c->football().match().clockRunning);
    EXPECT_FALSE(c->football().match().clockStartedAt);
    wall = wall.addSecs(300);
    EXPECT_EQ(clockText(), "10:00");
    c->footballController().toggleMatchClock();
    wall = wall.addSecs(5);
    EXPECT_EQ(clockText(), "10:05");
    EXPECT_EQ(c->football().match().period, MatchPeriod::first);

    c->footballController().setPeriod(MatchPeriod::halftime);
    Match m = c->football().match();
    m.stoppage = 4;
    m.clockElapsed = 99;
    c->football().setMatch(m);
    // Starting the clock at half-time begins the second half from zero and drops the 99 s and the
    // 4 minutes of stoppage set just above.
    c->footballController().toggleMatchClock();
    EXPECT_EQ(c->football().match().period, MatchPeriod::second);
    EXPECT_EQ(c->football().match().stoppage, 0);
    EXPECT_EQ(clockText(), "00:00");

    wall = wall.addSecs(10);
    // 10 s played less 30 would be -20, so the clock is held at 0.
    c->footballController().adjustClock(-30);
    EXPECT_EQ(clockText(), "00:00");
    EXPECT_TRUE(c->football().match().clockRunning) << "a running clock goes on running";
    c->footballController().adjustClock(1e300);
    EXPECT_EQ(c->football().match().clockElapsed, limits::seconds) << "a huge adjustment is clamped";
    // A reset takes the time back to zero without stopping the clock, so 3 s later it reads 00:03.
    c->footballController().resetPeriodClock();
    wall = wall.addSecs(3);
    EXPECT_EQ(clockText(), "00:03");
    EXPECT_TRUE(c->football().match().clockRunning);

    // Choosing a period stops and zeroes the clock even when it is the period already in play,
    // which is where it differs from the reset above.
    c->footballController().setPeriod(MatchPeriod::second);
    EXPECT_FALSE(c->football().match().clockRunning);
    EXPECT_EQ(clockText(), "00:00");

    c->footballController().setPeriod(MatchPeriod::fullTime);
    // After full time there is no next period to begin, so the toggle must not move the match on.
    c->footballController().toggleMatchClock();
    EXPECT_EQ(c->football().match().period, MatchPeriod::fullTime);
}

TEST_F(Football, GoalsCardsAndTheirEvents)
{
    withSquads();
    c->football().setAutoShowEvents(false);
    QDateTime wall(QDate(2026, 12, 14), QTime(15, 0), QTimeZone::utc());
    c->wallClock = [&wall] { return wall; };
    c->footballController().toggleMatchClock();
    // 22 min 5 s played fall in the 23rd minute: the minute is counted from the one under way, not
    // from those completed.
    wall = wall.addSecs(22 * 60 + 5);

    // The side passed in is the scorer's. An own goal counts for the opponent, so the event is
    // filed under the away side but still names the home player.
    c->footballController().addGoal(Side::home, player(Side::home, 4), EventKind::ownGoal);
    const MatchEvent own = c->football().match().events.back();
    EXPECT_EQ(c->football().match().awayScore, 1);
    EXPECT_EQ(own.side, Side::away);
    EXPECT_EQ(own.playerName, "Casa4");
    EXPECT_EQ(own.minute, "23' 1T");

    c->footballController().addGoal(Side::away, QUuid::createUuid(), EventKind::goal);
    EXPECT_EQ(c->football().match().awayScore, 2);
    // An id found in neither squad does not block the goal. The event just has no name and the
    // number 0.
    EXPECT_EQ(c->football().match().events.back().playerName, "");
    EXPECT_EQ(c->football().match().events.back().playerNumber, 0);

    const QUuid seven = player(Side::home, 7);
    std::vector<EventKind> kinds;
    // Any yellow after the first becomes a second yellow, the third included. A direct red stays a
    // red whatever came before.
    for (int i = 0; i < 3; ++i) {
        c->footballController().addCard(Side::home, seven, false);
        kinds.push_back(c->football().match().events.back().kind);
    }
    c->footballController().addCard(Side::home, seven, true);
    kinds.push_back(c->football().match().events.back().kind);
    // Cards without a player are not tied to one another, so the second of them is still a plain
    // yellow.
    c->footballController().addCard(Side::home, std::nullopt, false);
    c->footballController().addCard(Side::home, std::nullopt, false);
    kinds.push_back(c->football().match().events.back().kind);
    EXPECT_EQ(kinds, (std::vector<EventKind>{EventKind::yellow, EventKind::secondYellow,
                                             EventKind::secondYellow, EventKind::red, EventKind::yellow}));
    EXPECT_FALSE(sports().bannerData) << "no automatic banner with the setting off";

    // Deleting goals never takes a score below 0.
    Match m = c->football().match();
    // The score was corrected by hand after the goals were logged. Deleting one of them would take
    // 0 to -1, so the subtraction stops at 0.
    m.awayScore = 0;
    c->football().setMatch(m);
    c->footballController().deleteEvent(own.id);
    EXPECT_EQ(c->football().match().awayScore, 0);
    // Eight events were logged, 2 goals and 6 cards, and one has been deleted.
    EXPECT_EQ(c->football().match().events.size(), 7u);
    c->footballController().deleteEvent(QUuid::createUuid());
    EXPECT_EQ(c->football().match().events.size(), 7u);
}

TEST_F(Football, Substitutions)
{
    withSquads();
    c->football().setAutoShowEvents(false);
    const Match before = c->football().match();

    // A pair holds the player going off, then the one coming on. Neither pair here has a known
    // player coming on, so the whole call is refused and the match stays exactly as it was.
    c->footballController().addSubstitutions(Side::home, {{player(Side::home, 1), QUuid::createUuid()}, {std::nullopt, std::nullopt}});
    EXPECT_EQ(c->errorMessage(), "Escolha pelo menos um jogador que entra.");
    EXPECT_EQ(c->football().match(), before);

    // (12 on, 8 off) then (13 on, 12 off).
    c->footballController().addSubstitutions(Side::home, {{player(Side::home, 8), player(Side::home, 12)},
                                     {player(Side::home, 12), player(Side::home, 13)}});
    // The pairs are applied in order, so 12 comes on for 8 and then makes way for 13. Applied the
    // other way round, 12 would end up as a starter.
    const Team &home = c->football().match().home;
    EXPECT_FALSE(home.player(player(Side::home, 12))->starter);
    EXPECT_FALSE(home.player(player(Side::home, 8))->starter);
    EXPECT_TRUE(home.player(player(Side::home, 13))->starter);
    // One call makes one event. The first pair fills the event's own fields and the rest go to
    // extraSubs, where the player coming on is named first.
    const MatchEvent e = c->football().match().events.back();
    EXPECT_EQ(e.kind, EventKind::substitution);
    EXPECT_EQ(e.playerNumber, 12);
    EXPECT_EQ(e.outNumber, 8);
    ASSERT_EQ(e.extraSubs.size(), 1u);
    EXPECT_EQ(e.extraSubs[0], (SubPair{"Casa13", 13, "Casa12", 12}));

    // Without a player going off.
    c->footballController().addSubstitutions(Side::away, {{std::nullopt, player(Side::away, 14)}});
    EXPECT_TRUE(c->football().match().away.player(player(Side::away, 14))->starter);
    EXPECT_EQ(c->football().match().events.back().outName, "");
    EXPECT_EQ(c->football().match().events.back().outNumber, 0);

    // Deleting removes the record but does not put the players back. Who starts has to be
    // corrected separately.
    c->footballController().deleteEvent(e.id);
    EXPECT_TRUE(c->football().match().home.player(player(Side::home, 13))->starter) << "starters stay";
}

TEST_F(Football, PenaltiesAndStatistics)
{
    c->project().setDirty(false);
    c->footballController().undoPenalty(Side::home);
    EXPECT_TRUE(c->project().dirty()) << "an empty undo still assigns and saves";
    c->footballController().addPenalty(Side::home, true);
    c->footballController().addPenalty(Side::home, false);
    c->footballController().addPenalty(Side::away, true);
    // Takes back the last kick of this side alone. The miss goes, the goal before it stays, and
    // the away kick logged in between is untouched.
    c->footballController().undoPenalty(Side::home);
    EXPECT_EQ(c->football().match().homePens, std::vector<bool>{true});
    c->footballController().resetPenalties();
    EXPECT_TRUE(c->football().match().homePens.empty() && c->football().match().awayPens.empty());

    const QUuid possession = c->football().match().stats[0].id;
    const QUuid shots = c->football().match().stats[1].id;
    c->footballController().bumpStat(shots, Side::away, 3);
    // 3 - 5 stops at 0, since a counter cannot be negative.
    c->footballController().bumpStat(shots, Side::away, -5);
    EXPECT_EQ(c->football().match().stats[1].away, 0);
    // 50 + 60 gives 110: bumping possession does not cap it at 100.
    c->footballController().bumpStat(possession, Side::home, 60);
    EXPECT_EQ(c->football().match().stats[0].home, 110);
    // Added twice without a check, the largest qint64 would overflow, which is undefined behaviour
    // in C++. The counter has to stop at its limit both times.
    c->footballController().bumpStat(shots, Side::home, std::numeric_limits<qint64>::max());
    c->footballController().bumpStat(shots, Side::home, std::numeric_limits<qint64>::max());
    EXPECT_EQ(c->football().match().stats[1].home, limits::count) << "counters saturate";

    Match m = c->football().match();
    m.stats[0].home = 70;
    m.stats[0].away = 30;
    m.stats[2].home = 4;
    m.stats[2].away = 2;
    c->football().setMatch(m);
    c->footballController().resetStats();
    EXPECT_EQ(c->football().match().stats[0].home, 50);
    EXPECT_EQ(c->football().match().stats[0].away, 30);
    EXPECT_EQ(c->football().match().stats[2].home, 0);
    EXPECT_EQ(c->football().match().stats[2].away, 0);
}

// ---- banner and ticker texts -------------------------------------------------------

TEST_F(Football, BannerTexts)
{
    Match m = c->football().match();
    m.homeScore = 1;
    // An empty short name leaves its place in the texts empty instead of falling back to the full
    // name. This is why the scoreline and the substitution title below end in a blank.
    m.away.short_ = "";
    c->football().setMatch(m);
    struct Case {
        EventKind kind;
        Side side;
        QString name;
        qint64 number;
        const char *title, *line1, *line2;
    };
    const Case cases[] = {
        {EventKind::goal, Side::home, "", 0, "GOL", "GOL DO MANDANTE", "Mandante"},
        {EventKind::penaltyGoal, Side::home, "Alfa", 10, "GOL DE PÊNALTI", "10  ALFA", "Mandante"},
        {EventKind::ownGoal, Side::home, "Beta", 4, "GOL CONTRA", "4  BETA", "Gol contra · Visitante"},
        {EventKind::ownGoal, Side::away, "", 0, "GOL CONTRA", "GOL DO VISITANTE", "Gol contra · Mandante"},
        {EventKind::yellow, Side::away, "", 0, "CARTÃO AMARELO", "VISITANTE", "Visitante"},
        {EventKind::red, Side::home, "Gama", 0, "CARTÃO VERMELHO", "GAMA", "Mandante"},
        {EventKind::secondYellow, Side::home, "José", 3, "2º AMARELO · EXPULSO", "3  JOSÉ", "Mandante"},
        {EventKind::substitution, Side::away, "", 0, "SUBSTITUIÇÃO · ", "VISITANTE", "Visitante"},
    };
    for (const Case &k : cases) {
        MatchEvent e;
        e.kind = k.kind;
        e.side = k.side;
        e.playerName = k.name;
        e.playerNumber = k.number;
        e.minute = "9' 1T";
        // Asks for the banner's content without showing it, so neither the clock nor the on-air
        // state is involved.
        const SportsBanner b = c->footballController().banner(e);
        EXPECT_EQ(b.title, k.title);
        EXPECT_EQ(b.line1, k.line1) << k.title;
        EXPECT_EQ(b.line2, k.line2) << k.title;
        EXPECT_EQ(b.minute, "9' 1T");
        EXPECT_EQ(b.scoreline, "MAN 1 × 0 ") << "an empty short name leaves its blank";
        EXPECT_EQ(b.side, k.side);
    }
}

TEST_F(Football, TickerTexts)
{
    // Builds the segments anew on each call, so it reflects the match as last set.
    auto texts = [&] {
        QStringList out;
        for (const TickerSegment &s : c->footballController().lineupTickerSegments())
            out << s.text;
        return out;
    };
    EXPECT_EQ(texts(), (QStringList{"MAN", "Elenco não cadastrado", "VIS", "Elenco não cadastrado"}));
    // Only the segment with the team's name carries a colour tag, taken from that team's primary
    // colour.
    EXPECT_EQ(c->footballController().lineupTickerSegments()[0].tag, c->football().match().home.primary);
    EXPECT_FALSE(c->footballController().lineupTickerSegments()[1].tag);

    Match m = c->football().match();
    m.tickerTeams = TickerTeams::home;
    m.tickerContent = TickerContent::all;
    Player alfa;
    alfa.number = 1;
    alfa.name = "Alfa";
    alfa.captain = true;
    Player beta;
    beta.number = 9;
    beta.name = "beta";
    // Both players are starters by default, so there is no group of reserves. Names come out in
    // capitals, the captain gets (C), and the coach closes the line.
    m.home.players = {alfa, beta};
    m.home.coach = "Gama";
    c->football().setMatch(m);
    EXPECT_EQ(texts(), (QStringList{"MAN", "TITULARES: 1 ALFA (C)  ·  9 BETA   |   TÉC.: GAMA"}));

    m.tickerContent = TickerContent::reserves;
    m.home.coach.clear();
    c->football().setMatch(m);
    // With both players starting and no coach left, the choice of reserves yields nothing and the
    // placeholder stands in.
    EXPECT_EQ(texts(), (QStringList{"MAN", "Elenco não cadastrado"}));

    m.tickerContent = TickerContent::starters;
    m.home.players[1].starter = false;
    m.home.players[1].number = 0;
    m.home.short_.clear();
    m.home.name = "São Paulo";
    c->football().setMatch(m);
    // A single group is listed without its heading. Number 9 has moved to the reserves and drops
    // out, and a team without a short name goes by its full name in capitals.
    EXPECT_EQ(texts(), (QStringList{"SÃO PAULO", "1 ALFA (C)"}));

    m.tickerContent = TickerContent::all;
    m.tickerTeams = TickerTeams::away;
    m.away.coach = "Técnico";
    c->football().setMatch(m);
    // A coach alone is enough to replace the placeholder, even with no squad entered.
    EXPECT_EQ(texts(), (QStringList{"VIS", "TÉC.: TÉCNICO"}));
    m.tickerTeams = TickerTeams::both;
    c->football().setMatch(m);
    // With all content chosen, each group has its heading. BETA appears without a number because
    // it was set to 0, and there is no coach at the end since the home coach was cleared above.
    EXPECT_EQ(texts()[1], "TITULARES: 1 ALFA (C)   |   RESERVAS: BETA");
}
