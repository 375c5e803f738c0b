// The controller's media operations: plays, stops and their fades, the end of
// each item, the commercial break and its countdown, the overlays and the
// lists, with the timers and the media clock in the test's hands.
#include "AppControllerTestAccess.h"
#include "MediaControllerFixture.h"
#include "MediaFixtures.h"

#include "controller/AppController.h"
#include "media/MediaGraphics.h"
#include "controller/MediaController.h"
#include "core/MediaClock.h"
#include "core/Scheduler.h"
#include "graphics/renderer/EditTarget.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "media/engine/MediaEngine.h"
#include "media/engine/MediaPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace tvx;
using namespace tvx::test;
using namespace tvx::test::media;

namespace {

// The test running now, run again in a program of its own as root without
// the capabilities that let root read a file whatever its permissions say.
// Still root, the child reaches the build wherever it stands (a clone under
// /root included). It drops them before it runs anything, so every thread it
// starts goes without them.
struct UnprivilegedRun {
    bool ran = false;     // false: the system offers no way to run it, `output` says why
    bool passed = false;  // it ran the test to its end, nothing failed or skipped
    QString output;
};

// Starts this same executable with a filter naming the current test, so the child repeats that
// test from its beginning. Its merged output comes back in the result, for the caller to print
// when something goes wrong.
UnprivilegedRun runCurrentTestWithoutFileOverride()
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child leaves with this code when it could not drop the capabilities. It differs from the
    // 0 and 1 with which a test run ends, so a refusal is not taken for a failed test.
    constexpr int kCannotDrop = 125;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Marks the child: if it can still read the locked file, the test fails on seeing this
    // variable instead of starting yet another child.
    env.insert(QStringLiteral("TVX_WITHOUT_FILE_OVERRIDE"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // Runs in the child between fork and exec, so the test program itself keeps its capabilities.
    // Only plain system calls and _exit belong here: a lock held by another thread at the fork
    // would stay locked for good.
    child.setChildProcessModifier([] {
        // Out of the bounding set too: root's exec would grant them again.
        if (::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0
            || ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0)
            ::_exit(kCannotDrop);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        // Version 3 of the header splits each set into two 32-bit words, hence an array. The
        // present sets are read first so that the other capabilities are written back unchanged.
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        if (::syscall(SYS_capget, &header, data) != 0)
            ::_exit(kCannotDrop);
        // The two are capabilities 1 and 2, so the mask is 2 | 4 = 6 and both bits lie in the
        // first word, data[0].
        const __u32 override = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        data[0].effective &= ~override;
        data[0].permitted &= ~override;
        // When root runs a program, its new permitted set is the inheritable set joined with the
        // bounding set. Left here, the two would come back at exec even though they are out of the
        // bounding set.
        data[0].inheritable &= ~override;
        if (::syscall(SYS_capset, &header, data) != 0)
            ::_exit(kCannotDrop);
    });
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    if (!child.waitForStarted(60000))
        return {false, false, QStringLiteral("the test program did not start again: ") + child.errorString()};
    // No time limit here; the polls inside the child's test have deadlines of their own.
    child.waitForFinished(-1);
    UnprivilegedRun run{true, false, QString::fromLocal8Bit(child.readAll())};
    // With this code the test program was never executed, so the result is "not run" rather than
    // "failed".
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == kCannotDrop)
        return {false, false, QStringLiteral("this system does not let root drop its file capabilities")};
    // A zero exit code is not enough: googletest also returns 0 when the test was skipped or when
    // the filter matched nothing. The OK line proves that the test ran, and the absence of a
    // SKIPPED line that it was not cut short.
    run.passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                 run.output.contains(QStringLiteral("[       OK ] ")) &&
                 !run.output.contains(QStringLiteral("[  SKIPPED ]"));
    return run;
}

// Two kinds of waiting meet in these tests. Timers and countdowns move only by advance(), in the
// test's own time; players, decoders and file readers work on real threads, and their results are
// awaited with waitFor or, when they arrive through the event loop, with settleUntil.
class MediaControl : public MediaControllerFixture {
protected:
    // With `made` false the item points at a path where no file was written, which is how the
    // tests get a missing file.
    MediaItem still(const QString &name, double duration, bool made = true)
    {
        return item(picture(name, made), MediaKind::image, duration);
    }
    // Replaces both lists in one change; leaving out `ads` empties the commercials. The lists come
    // in by value, so a test may pass playlist() itself although the settings it refers to are
    // about to be replaced.
    void setLists(std::vector<MediaItem> playlist, std::vector<MediaItem> ads = {})
    {
        MediaSettings s = c->media().settings();
        s.playlist = std::move(playlist);
        s.ads = std::move(ads);
        c->media().setSettings(s);
    }
    // Lets queued calls from other threads arrive until `done`.
    bool settleUntil(const std::function<bool()> &done)
    {
        // The event loop has to run on this thread between polls. A plain waitFor would block it,
        // and the queued call being waited for could not be delivered before the deadline.
        return waitFor([&] {
            QCoreApplication::processEvents();
            return done();
        });
    }

    double now() const { return clock.now(); }
    const std::vector<MediaItem> &ads() const { return c->media().settings().ads; }
};

} // namespace

TEST_F(MediaControl, ThreeCommercialBreakCountsDownToTheReturn)
{
    // 30 + 15 + 20 = 65 s, the total that the countdown starts from.
    setLists({}, {still("c1", 30), still("c2", 15), still("c3", 20)});
    EXPECT_DOUBLE_EQ(c->mediaController().adBreakTotal(), 65);
    c->mediaController().startAdBreak();
    EXPECT_EQ(c->media().nowPlaying(), ads()[0].id);
    EXPECT_TRUE(c->media().playingFromAds());
    EXPECT_TRUE(onAir().countdownOn);
    EXPECT_DOUBLE_EQ(onAir().countdownEnd, now() + 65);
    EXPECT_DOUBLE_EQ(onAir().fade.to, 1);

    // advance() moves in whole steps of 0.01 s, so the change of item can fall a step to either
    // side. The 35 s left (15 + 20) are therefore compared with two steps of slack.
    advance(30.005);
    EXPECT_EQ(c->media().nowPlaying(), ads()[1].id);
    EXPECT_NEAR(onAir().countdownEnd, now() + 35, 0.02);
    advance(15);
    EXPECT_EQ(c->media().nowPlaying(), ads()[2].id);
    EXPECT_NEAR(onAir().countdownEnd, now() + 20, 0.02);
    EXPECT_DOUBLE_EQ(onAir().fade.to, 1) << "later commercials cut in";

    // The end of the last item starts a stop like the operator's: off air at once, while the
    // countdown, the item and its frame go only when the fade is over.
    advance(20);
    EXPECT_FALSE(c->media().onAir()) << "the break ends by itself after its last item";
    EXPECT_DOUBLE_EQ(onAir().fade.to, 0);
    EXPECT_TRUE(onAir().countdownOn) << "the countdown stays until the stop completes";
    advance(0.7);
    EXPECT_FALSE(onAir().countdownOn);
    EXPECT_FALSE(c->media().nowPlaying());
    EXPECT_TRUE(c->mediaEngine().currentFrame().isNull());
}

TEST_F(MediaControl, BreakSkipsAMissingFileAndCountsOnlyWhatPlays)
{
    MediaItem unknown = still("unknown", 0);  // no length of its own: it shows imageSeconds but counts nothing
    setLists({}, {still("c1", 30), still("gone", 15, false), unknown, still("c3", 20)});
    edit([](MediaSettings &m) { m.imageSeconds = 5; });
    c->mediaController().startAdBreak();
    // 30 + 20 = 50: the 15 s of the missing file are left out, and the still without a length adds
    // nothing.
    EXPECT_DOUBLE_EQ(onAir().countdownEnd, now() + 50);

    advance(30.005);
    EXPECT_EQ(c->media().nowPlaying(), ads()[2].id) << "the missing commercial is skipped";
    EXPECT_FALSE(c->errorMessage()) << "no alert in the middle of the break";
    EXPECT_TRUE(c->media().status().contains("gone")) << c->media().status().toStdString();
    // Only c3's 20 s are counted, although the still now on air takes 5 s of its own before c3
    // begins.
    EXPECT_NEAR(onAir().countdownEnd, now() + 20, 0.02);
    // imageSeconds, set to 5 above, ends the still that has no length.
    advance(5);
    EXPECT_EQ(c->media().nowPlaying(), ads()[3].id);
    c->mediaController().playMedia(ads()[0].id, true);
    EXPECT_TRUE(c->media().status().isEmpty()) << "the operator's next play clears it";
}

TEST_F(MediaControl, AStillPausedAndResumedInTimeEndsOnSchedule)
{
    // Played for 2 s, paused for 1 s and played for 2.05 s, the first still has been up for 5.05
    // s. It ends at 5 s from its start; had the pause been added, it would still be showing until
    // 6 s.
    setLists({still("a", 5), still("b", 5)});
    c->mediaController().playMedia(playlist()[0].id, false);
    advance(2);
    c->mediaController().toggleMediaPause();
    advance(1);
    c->mediaController().toggleMediaPause();
    advance(2.05);
    EXPECT_EQ(c->media().nowPlaying(), playlist()[1].id) << "the pause does not extend it";
}

TEST_F(MediaControl, CountdownHoldsWhilePaused)
{
    // 45 s in all, 35 s left after the first 10. The pause of 100 s leaves those 35 untouched, and
    // 5 s after resuming 30 remain.
    setLists({}, {still("c1", 30), still("c2", 15)});
    c->mediaController().startAdBreak();
    advance(10);
    c->mediaController().toggleMediaPause();
    EXPECT_TRUE(c->media().paused());
    // Long enough for c1's own 30 s to run out during the pause, unlike the shorter pause in the
    // test before. Its end is then not made up for on resuming.
    advance(100);
    EXPECT_NEAR(onAir().countdownLeft(now()), 35, 0.02);
    c->mediaController().toggleMediaPause();
    advance(5);
    EXPECT_NEAR(onAir().countdownLeft(now()), 30, 0.02);
    EXPECT_EQ(c->media().nowPlaying(), ads()[0].id) << "a still paused when its time came stays";

    c->mediaController().stopMedia();
    // The stop's fade has not finished yet, so the item is still loaded; being off air is already
    // enough for the pause to be refused.
    c->mediaController().toggleMediaPause();
    EXPECT_FALSE(c->media().paused()) << "nothing to pause off air";
}

TEST_F(MediaControl, EndActions)
{
    struct Case {
        const char *name;
        MediaEndAction action;
        bool loop;
        // Index in the playlist of the item played first.
        int from;
        // Index of the item expected to be loaded afterwards; empty means that nothing is.
        std::optional<int> playing;  // after the first item's time
        bool onAir;
    };
    const Case cases[] = {
        {"next", MediaEndAction::next, false, 0, 1, true},
        {"next on the last item stops, no wrap", MediaEndAction::next, false, 1, std::nullopt, false},
        {"stop", MediaEndAction::stop, false, 0, std::nullopt, false},
        {"hold", MediaEndAction::hold, false, 0, 0, true},
        {"loop wins over the end action", MediaEndAction::stop, true, 0, 0, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        setLists({still("p0", 5), still("p1", 5)});
        edit([&](MediaSettings &m) {
            m.endAction = k.action;
            m.loopItem = k.loop;
        });
        c->mediaController().playMedia(playlist()[size_t(k.from)].id, false);
        // Kept to tell a cut from a fade: an item that follows or repeats on air must leave the
        // start time of the first item's fade as it was.
        const double fadeStart = onAir().fade.start;
        // Together with the next second this makes about 6 s: past the first still's 5 s but well
        // before the end of the one that follows or repeats, so "next" is judged while p1 is still
        // up.
        advance(5.005);
        advance(1);  // any stop completes
        EXPECT_EQ(c->media().onAir(), k.onAir);
        if (k.playing) {
            EXPECT_EQ(c->media().nowPlaying(), playlist()[size_t(*k.playing)].id);
            EXPECT_DOUBLE_EQ(onAir().fade.start, fadeStart) << "no new fade";
        } else {
            EXPECT_FALSE(c->media().nowPlaying());
        }
        // Takes the item off and lets the fade finish, so the next case starts with nothing loaded
        // and gets a fade of its own.
        c->mediaController().stopMedia();
        advance(1);
    }
}

TEST_F(MediaControl, StaleEndsAreIgnored)
{
    setLists({item(clip("a43.mp4"), MediaKind::video, 4), item(clip("b169.mov"), MediaKind::video, 3),
              still("after", 5)});
    c->mediaController().playMedia(playlist()[0].id, false);
    // The serial tells one player from another. It is read before the next play replaces the
    // player, since afterwards the engine only gives the new one.
    const quint64 first = c->mediaEngine().player()->serial();
    c->mediaController().playMedia(playlist()[1].id, false);
    const quint64 second = c->mediaEngine().player()->serial();

    // An end notice can still be on its way when the operator has already played something else.
    // Acting on it would cut the new item short, so the serial is compared with that of the player
    // now loaded.
    AppControllerTestAccess::mediaPlayerEnded(*c, first);
    EXPECT_EQ(c->media().nowPlaying(), playlist()[1].id) << "the replaced player's end changes nothing";
    AppControllerTestAccess::mediaPlayerEnded(*c, second);
    EXPECT_EQ(c->media().nowPlaying(), playlist()[2].id);
    // The same notice a second time, now with a still on air: it must not move the list on again.
    AppControllerTestAccess::mediaPlayerEnded(*c, second);
    EXPECT_EQ(c->media().nowPlaying(), playlist()[2].id) << "a still has no player end";
}

TEST_F(MediaControl, AVideoPlayedToItsEndAdvancesFromThePlayersThread)
{
    setLists({item(clip("b169.mov"), MediaKind::video, 3), still("after", 5)});
    c->mediaController().playMedia(playlist()[0].id, false);
    // Nothing here calls advance(), so the end must come from the player itself. Its notice is
    // queued to this thread and takes effect only while settleUntil runs the event loop.
    EXPECT_TRUE(settleUntil([&] { return c->media().nowPlaying() == playlist()[1].id; }));
}

TEST_F(MediaControl, LoopingVideoRestartsTheSamePlayer)
{
    setLists({item(clip("b169.mov"), MediaKind::video, 3)});
    edit([](MediaSettings &m) { m.loopItem = true; });
    c->mediaController().playMedia(playlist()[0].id, false);
    const auto player = c->mediaEngine().player();
    // Close to the end of the 3 s clip, so that the loop comes round after a short wait.
    player->seek(2.7);
    // The seek must be over before the loop is awaited. Until then the time could still read near
    // 0, and the check for a time below 1.0 would pass without the clip ever having reached its
    // end.
    ASSERT_TRUE(waitFor([&] { return !player->seeking(); }));
    const double fadeStart = onAir().fade.start;
    // Back near the start after the real end: the player was restarted.
    ASSERT_TRUE(settleUntil([&] { return player->currentTime() < 1.0 && player->playing(); }));
    // The same player object, sought back and played on: loading the file again would have put
    // another in its place.
    EXPECT_EQ(c->mediaEngine().player(), player) << "no reload";
    EXPECT_EQ(c->media().nowPlaying(), playlist()[0].id);
    EXPECT_DOUBLE_EQ(onAir().fade.start, fadeStart);
}

TEST_F(MediaControl, OperatorPlaysThatCannotStartSayWhyAndChangeNothing)
{
    QFile bad(folder + "/quebrado.mp4");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("isto não é um vídeo");
    bad.close();
    setLists({still("ok", 5), still("sumiu", 5, false), item(bad.fileName(), MediaKind::video, 10)});
    // A good item goes on air first, so each refused play below can be seen to leave it there.
    c->mediaController().playMedia(playlist()[0].id, false);

    c->mediaController().playMedia(playlist()[1].id, false);
    EXPECT_EQ(c->errorMessage(), QString("Arquivo não encontrado: sumiu"));
    EXPECT_EQ(c->media().nowPlaying(), playlist()[0].id);

    // Clears the first alert, so that the one checked next must come from the second play.
    c->setErrorMessage(std::nullopt);
    c->mediaController().playMedia(playlist()[2].id, false);
    ASSERT_TRUE(c->errorMessage());
    // Only the beginning is compared; the rest is the reason given for this particular file.
    EXPECT_TRUE(c->errorMessage()->startsWith("Não consegui reproduzir quebrado: ")) << c->errorMessage()->toStdString();
    EXPECT_EQ(c->media().nowPlaying(), playlist()[0].id);

    c->mediaController().playMedia(QUuid::createUuid(), false);
    EXPECT_EQ(c->media().nowPlaying(), playlist()[0].id) << "an id in no list plays nothing";

    setLists(playlist(), {});
    c->mediaController().startAdBreak();
    EXPECT_EQ(c->errorMessage(), QString("Adicione vídeos ou imagens na lista de comerciais."));
}

// Each alert names the item as its list shows it, never the whole path, and
// the cause: a file that cannot be read is not a file that is gone.
TEST_F(MediaControl, AlertsNameTheItemAndTheCause)
{
    const auto made = [&](const QString &name, const QByteArray &bytes) {
        QFile f(folder + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QString locked = picture("trancada");
    // Write permission alone: the file exists and can be found, yet its owner may not read it.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    // Root reads it all the same: that row runs in a run of this test without
    // root's file capabilities.
    const bool root = ::geteuid() == 0;
    // Asks whether the lock really works instead of deducing it from the user: root may read past
    // it, and so may anyone on a file system that ignores permissions.
    const bool lockHolds = !QFileInfo(locked).isReadable();
    setLists({still("sumiu", 5, false), item(locked, MediaKind::image, 5),
              item(made("falsa.png", "isto não é uma imagem"), MediaKind::image, 5)});
    struct Case {
        size_t row;
        const char *says;
    };
    const Case cases[] = {
        {0, "Arquivo não encontrado: sumiu"},
        {1, "Sem permissão de leitura: trancada"},
        {2, "Não consegui reproduzir falsa: o arquivo não é uma imagem que eu consiga abrir."},
    };
    for (const Case &k : cases) {
        // Without a working lock this file would open and play, and neither the alert nor the
        // empty player would be as expected. The row is left to the second run below, or to the
        // skip.
        if (k.row == 1 && !lockHolds)
            continue;
        c->setErrorMessage(std::nullopt);
        c->mediaController().playMedia(playlist()[k.row].id, false);
        EXPECT_EQ(c->errorMessage(), QString::fromUtf8(k.says));
        EXPECT_FALSE(c->media().nowPlaying()) << k.says;
    }

    // A sponsor logo that is not the picture its name says.
    c->setErrorMessage(std::nullopt);
    // The renderer answers with an empty image straight away; the alert follows through the event
    // loop, hence the wait on the next line.
    EXPECT_TRUE(c->renderer()->image(made("logo.png", "<html>página</html>")).isNull());
    ASSERT_TRUE(settleUntil([&] { return c->errorMessage().has_value(); }));
    EXPECT_EQ(c->errorMessage(), QString("Não foi possível ler a imagem logo.png: formato de imagem não reconhecido"));

    if (root && !lockHolds) {
        // The variable is set only in the child. Reaching this line there means that dropping the
        // capabilities did not help, so the test fails here; starting another run would go on
        // without end.
        ASSERT_TRUE(qEnvironmentVariableIsEmpty("TVX_WITHOUT_FILE_OVERRIDE")) << "root still reads the locked file";
        const UnprivilegedRun run = runCurrentTestWithoutFileOverride();
        ASSERT_TRUE(run.ran) << run.output.toStdString();
        EXPECT_TRUE(run.passed) << "run without root's file capabilities:\n" << run.output.toStdString();
    } else if (!lockHolds) {
        // Not root, and still the lock does not hold: there is no right to give up, so the row
        // cannot be tried. The other rows have been checked by now.
        GTEST_SKIP() << "this file system lets a file without read permission be read";
    }
}

TEST_F(MediaControl, StopFadesThenReleasesUnlessAPlayCameBetween)
{
    setLists({still("a", 60), still("b", 60)});
    edit([](MediaSettings &m) { m.fadeSeconds = 0.5; });
    c->mediaController().playMedia(playlist()[0].id, false);
    // The still's frame is awaited first, so that an empty frame after the stop means it was
    // released and not that it had yet to arrive.
    ASSERT_TRUE(waitFor([&] { return !c->mediaEngine().currentFrame().isNull(); }));
    advance(1);
    c->mediaController().stopMedia();
    EXPECT_FALSE(c->media().onAir());
    EXPECT_DOUBLE_EQ(onAir().fade.duration, 0.5);
    // The fade takes 0.5 s and the release comes a little after it: at 0.55 s the item is still
    // loaded, at 0.65 s it is gone. Releasing earlier would take the picture away before it had
    // faded out.
    advance(0.55);
    EXPECT_EQ(c->media().nowPlaying(), playlist()[0].id) << "still fading";
    advance(0.1);
    EXPECT_FALSE(c->media().nowPlaying());
    EXPECT_TRUE(c->mediaEngine().currentFrame().isNull());

    c->mediaController().playMedia(playlist()[0].id, false);
    advance(1);
    c->mediaController().stopMedia();
    advance(0.3);
    // Played 0.3 s into the fade, while the release of the first item is still due. The second
    // that follows takes the clock past that moment; a release that was not called off would take
    // away the new item and stop the engine.
    c->mediaController().playMedia(playlist()[1].id, false);
    EXPECT_DOUBLE_EQ(onAir().fade.from, 0) << "the fade restarts from nothing";
    advance(1);
    EXPECT_EQ(c->media().nowPlaying(), playlist()[1].id);
    EXPECT_TRUE(c->media().onAir());
    ASSERT_TRUE(waitFor([&] { return !c->mediaEngine().currentFrame().isNull(); })) << "the engine was not stopped";
}

TEST_F(MediaControl, TakeToggleAndSelection)
{
    setLists({still("a", 60), still("b", 60), still("c", 60)}, {still("ad", 60)});
    // Nothing is selected yet, so a step back enters the list at its end, index 2 of 3, and a step
    // forward from there wraps to index 0.
    c->mediaController().stepMediaSelection(-1);
    EXPECT_EQ(c->media().selection(), playlist()[2].id) << "a first step back selects the last";
    c->mediaController().stepMediaSelection(1);
    EXPECT_EQ(c->media().selection(), playlist()[0].id) << "wraps around";

    c->mediaController().takeSelectedMedia();
    EXPECT_EQ(c->media().nowPlaying(), playlist()[0].id);
    c->mediaController().takeSelectedMedia();
    EXPECT_FALSE(c->media().onAir()) << "taking the item on air takes it off";
    advance(1);

    // The selection stays on the playlist's first item, so the item on air and the selected one
    // differ. The take then plays instead of stopping.
    c->mediaController().playMedia(ads()[0].id, true);
    c->mediaController().takeSelectedMedia();
    EXPECT_EQ(c->media().nowPlaying(), playlist()[0].id) << "during a commercial the take plays the selection";
    EXPECT_FALSE(onAir().countdownOn) << "a playlist item ends the countdown";

    // An id in no list stands for a selection whose item was removed, leaving the toggle nothing
    // selected to play.
    c->media().setSelection(QUuid::createUuid());  // removed meanwhile
    c->mediaController().stopMedia();
    advance(1);
    c->mediaController().playMedia(playlist()[1].id, false);
    c->mediaController().stopMedia();
    // No time passes between the stop and the toggle, so the item has not been released yet and
    // can be brought back. After a completed stop nothing would be loaded.
    c->mediaController().toggleMediaOnAir();
    EXPECT_EQ(c->media().nowPlaying(), playlist()[1].id) << "the item still loaded comes back";
}

TEST_F(MediaControl, PushCarriesTheLookAndTheVolumeWithoutRestartingAnything)
{
    setLists({item(clip("a43.mp4"), MediaKind::video, 4)});
    c->mediaController().playMedia(playlist()[0].id, false);
    c->mediaController().toggleSponsors();
    // The start times before the change. The clock then moves on by 2 s, so an animation started
    // again by the new settings would show a later start.
    const MediaGraphics before = onAir();
    advance(2);
    edit([](MediaSettings &m) {
        m.volume = 1.7;
        m.sponsorLabel = "APOIO";
        m.layout = MediaLayout::window;
    });
    // The volume handed to the player is held between 0 and 1: 1.7 arrives as 1.0, and -0.2 below
    // as 0.0.
    EXPECT_DOUBLE_EQ(c->mediaEngine().player()->volume(), 1.0);
    EXPECT_EQ(onAir().sponsorLabel, "APOIO");
    EXPECT_EQ(onAir().layout, MediaLayout::window);
    EXPECT_DOUBLE_EQ(onAir().sponsors.start, before.sponsors.start);
    EXPECT_DOUBLE_EQ(onAir().sponsorStart, before.sponsorStart);
    EXPECT_DOUBLE_EQ(onAir().fade.start, before.fade.start);
    edit([](MediaSettings &m) { m.volume = -0.2; });
    EXPECT_DOUBLE_EQ(c->mediaEngine().player()->volume(), 0.0);
}

TEST_F(MediaControl, OverlaysFadeByTheThemeAndClearTouchesOnlyWhatIsOn)
{
    Match m = c->football().match();
    // A value different from the 0.7 s used by the clear, so the two durations checked below
    // cannot be confused.
    m.theme.animSeconds = 1;
    c->football().setMatch(m);
    c->mediaController().toggleLFrame();
    EXPECT_TRUE(c->media().lframeOn());
    EXPECT_DOUBLE_EQ(onAir().lframe.duration, 1);
    EXPECT_DOUBLE_EQ(onAir().lStart, now());
    advance(2);

    c->mediaController().clearMediaGraphics();
    EXPECT_FALSE(c->media().lframeOn());
    EXPECT_DOUBLE_EQ(onAir().lframe.to, 0);
    EXPECT_DOUBLE_EQ(onAir().lframe.duration, 0.7);
    EXPECT_FALSE(c->media().sponsorsOn()) << "the sponsors were off and stay off";
    // Still 0 because no fade was started for the sponsors: the clear leaves alone what is already
    // off.
    EXPECT_DOUBLE_EQ(onAir().sponsors.duration, 0);

    c->mediaController().toggleSponsors();
    // Off and on again at the same moment, with the sponsors' first fade barely begun. Carrying on
    // from the level reached would give a start above 0.
    advance(0.2);
    c->mediaController().toggleSponsors();
    c->mediaController().toggleSponsors();
    EXPECT_DOUBLE_EQ(onAir().sponsors.from, 0) << "on again starts from nothing";
    EXPECT_DOUBLE_EQ(onAir().sponsorStart, now()) << "and from the first logo";

    c->lowerThirdsController().beginEdit(EditTarget::sponsors);
    c->mediaController().toggleSponsors();
    EXPECT_FALSE(c->liveEdit().editing()) << "the sponsors' edit goes on air first";
}

TEST_F(MediaControl, AddingFilesReadsLengthsOffTheWindowsThread)
{
    // Extensions in capitals, as cameras write them, must be recognised too. The file without an
    // extension is taken for a video, and as its text gives no length it is listed with 0.
    const QString clipPath = folder + "/Clip.MOV";
    const QString photoPath = folder + "/Foto.JPG";
    const QString plainPath = folder + "/semextensao";
    ASSERT_TRUE(QFile::copy(clip("b169.mov"), clipPath));
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(photoPath, "JPEG"));
    QFile plain(plainPath);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("texto");
    plain.close();
    edit([](MediaSettings &m) { m.imageSeconds = 7; });

    // Stands in for the file dialog; its arguments show what the operator would have been asked.
    c->mediaController().mediaChooser = [&](const QString &message, bool imagesOnly, bool multiple) {
        EXPECT_EQ(message, "Vídeos e imagens para o player");
        EXPECT_FALSE(imagesOnly);
        EXPECT_TRUE(multiple);
        return QStringList{clipPath, photoPath, plainPath};
    };
    c->mediaController().addMedia(false);
    // Still true right after the call: the lengths are read elsewhere, and the items enter the
    // list only once the event loop delivers the result.
    EXPECT_TRUE(c->media().reading());
    ASSERT_TRUE(settleUntil([&] { return !c->media().reading(); }));
    ASSERT_EQ(playlist().size(), 3u);
    EXPECT_EQ(playlist()[0].name, "Clip");
    EXPECT_EQ(playlist()[0].kind, MediaKind::video);
    // Within one frame at the clip's 30 fps of the length ffprobe reports.
    EXPECT_NEAR(playlist()[0].duration, probedDuration(clipPath), 1.0 / 30);
    EXPECT_EQ(playlist()[1].name, "Foto");
    EXPECT_EQ(playlist()[1].kind, MediaKind::image);
    EXPECT_DOUBLE_EQ(playlist()[1].duration, 7);
    EXPECT_EQ(playlist()[2].kind, MediaKind::video);
    EXPECT_DOUBLE_EQ(playlist()[2].duration, 0);

    c->mediaController().addMedia({clipPath}, true);
    // Loads an empty show while the file is still being read. The late result belongs to the lists
    // that were replaced and must not turn up in the new ones.
    c->apply(SavedState());
    ASSERT_TRUE(settleUntil([&] { return !c->media().reading(); }));
    EXPECT_TRUE(ads().empty()) << "a new show came in meanwhile: the result is dropped";

    // An empty answer is a cancelled dialog: no reading starts, so there is nothing to wait for.
    c->mediaController().mediaChooser = [](const QString &, bool, bool) { return QStringList(); };
    c->mediaController().addMedia(true);
    EXPECT_FALSE(c->media().reading()) << "cancelled";
}

TEST_F(MediaControl, RemovingThePlayingItemStopsIt)
{
    setLists({still("a", 60), still("b", 60)});
    c->mediaController().playMedia(playlist()[0].id, false);
    const QUuid other = playlist()[1].id;
    // Removing an item that is not playing leaves the one on air alone.
    c->mediaController().removeMedia(other, false);
    EXPECT_TRUE(c->media().onAir());
    // No id, as when nothing is selected: the list keeps its one item.
    c->mediaController().removeMedia(std::nullopt, false);
    EXPECT_EQ(playlist().size(), 1u);
    c->mediaController().removeMedia(playlist()[0].id, false);
    EXPECT_FALSE(c->media().onAir());
    EXPECT_TRUE(playlist().empty());
}

TEST_F(MediaControl, ImagePickersAppendInOrderAndForgetTheOldPicture)
{
    edit([](MediaSettings &m) { m.sponsors = {"/logos/antigo.png"}; });
    c->mediaController().mediaChooser = [](const QString &, bool imagesOnly, bool) {
        EXPECT_TRUE(imagesOnly);
        return QStringList{"/logos/a.png", "/logos/b.png", "/logos/c.png"};
    };
    c->mediaController().addSponsors();
    EXPECT_EQ(c->media().settings().sponsors,
              QStringList({"/logos/antigo.png", "/logos/a.png", "/logos/b.png", "/logos/c.png"}));
    // The new logos reach the graphics on air with the same change, without a separate push.
    EXPECT_EQ(onAir().sponsorPaths, c->media().settings().sponsors);
    c->mediaController().addLSideImages();
    EXPECT_EQ(c->media().settings().lframe.sideImages.size(), 3);
    // The chooser answers with three files, but this picture holds one, so the first is taken.
    // `true` means the bottom picture; the background must stay unset.
    c->mediaController().chooseLImage(true);
    EXPECT_EQ(c->media().settings().lframe.bottomImagePath, QString("/logos/a.png"));
    EXPECT_FALSE(c->media().settings().lframe.bgImagePath);
}
