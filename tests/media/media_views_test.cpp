// The media page and its inspector sections, offscreen, over a controller
// with its timers and media clock in the test's hands.
#include "MediaControllerFixture.h"
#include "MediaFixtures.h"

#include "controller/AppController.h"
#include "media/MediaGraphics.h"
#include "controller/ControlController.h"
#include "controller/MediaController.h"
#include "core/MediaClock.h"
#include "core/Scheduler.h"
#include "core/StateStore.h"
#include "core/show/SavedState.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/views/LayerButton.h"
#include "media/engine/MediaEngine.h"
#include "media/views/AdsSettingsView.h"
#include "media/views/AdsTab.h"
#include "media/views/DurationText.h"
#include "media/views/FileRow.h"
#include "media/views/LFrameTab.h"
#include "media/views/MediaOperationView.h"
#include "media/views/MediaRow.h"
#include "media/views/MediaScrubber.h"
#include "media/views/NowPlayingBar.h"
#include "media/views/PlayerSettingsView.h"
#include "media/views/PlayerTab.h"
#include "media/views/SponsorsTab.h"
#include "widgets/ActionButton.h"
#include "widgets/LabeledSlider.h"
#include "widgets/RowList.h"
#include "widgets/RowMove.h"
#include "widgets/Tally.h"

#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tvx;
using namespace tvx::test;

namespace {

// The fixture brings the controller, the clock and a folder for files. Tests change settings
// through edit or the views and then look in three places: the controller, the graphics on air
// and, through saved(), the state file.
class MediaViews : public MediaControllerFixture {
protected:
    // Runs after the test body has ended, so the views created there are already destroyed when
    // the controller shuts down.
    void TearDown() override { c->shutdown(); }

    // The picture really exists in the folder as the name plus .png, so its row shows no problem
    // and it can go on air; item() with a path of its own creates no file.
    MediaItem still(const QString &name, double duration = 8) { return item(picture(name), MediaKind::image, duration, name); }
    // What the state file holds once the pending save has been written.
    MediaSettings saved()
    {
        // The clock moves first so that the delayed save becomes due, and drain then waits until
        // it is written. Each call therefore also moves running fades and stills on by one second.
        advance(1);
        c->stateStore().drain();
        QFile file(folder + "/estado.json");
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // A file that does not decode gives the default settings, so the caller's comparison fails
        // instead of the test crashing here.
        return MediaSettings::fromJson(SavedState::decode(file.readAll()).value_or(SavedState{}).media);
    }
    // For the playlist and the break, whose rows are MediaRow widgets. Any other row, or one that
    // does not exist, gives null, and the callers use the result without asking.
    static MediaRow *row(RowList *list, int i) { return qobject_cast<MediaRow *>(list->rowWidget(i)); }
    static QStringList names(const std::vector<MediaItem> &items)
    {
        QStringList out;
        for (const MediaItem &i : items)
            out << i.name;
        return out;
    }
};

} // namespace

TEST(DurationText, Table)
{
    // Zero, negative and non-finite lengths are unknown and give the dash. The others are rounded
    // to whole seconds before they are split, so 59.5 becomes 60 and shows as 1:00, not 0:60.
    // There is no hour part: 3725 = 62 × 60 + 5. The huge value is held to 1e12, which is
    // 16666666666 × 60 + 40.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, QString>> cases{
        {0, "–"}, {-3, "–"}, {nan, "–"}, {inf, "–"}, {-inf, "–"},  {0.4, "0:00"}, {0.5, "0:01"},
        {59.5, "1:00"}, {75, "1:15"}, {3599.4, "59:59"}, {3725, "62:05"}, {1e300, "16666666666:40"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(formatDuration(seconds), text) << seconds;
}

TEST(RowMove, Table)
{
    // The destination is a gap counted in the list before anything is taken out: 0 is above the
    // first row, 4 is below the last of four. Moving row 0 to gap 2 puts it before "c", so it ends
    // at index 1, not 2.
    struct Case {
        std::vector<int> rows;
        int destination;
        QStringList expected;
    };
    const QStringList list{"a", "b", "c", "d"};
    const std::vector<Case> cases{
        {{3}, 0, {"d", "a", "b", "c"}},      // last to the top
        {{0}, 4, {"b", "c", "d", "a"}},      // first to the end
        {{0}, 2, {"b", "a", "c", "d"}},      // down one: dropped before "c"
        {{1, 3}, 0, {"b", "d", "a", "c"}},   // two rows keep their order
        {{2}, 2, {"a", "b", "c", "d"}},      // onto itself
        {{9, -1}, 1, {"a", "b", "c", "d"}},  // nothing real to move
        {{1}, 99, {"a", "c", "d", "b"}},     // past the end: the end
    };
    // Rows outside the list are ignored and a destination past the end counts as the end, so the
    // result keeps the same entries in each case.
    for (const Case &k : cases)
        EXPECT_EQ(movedRows(list, k.rows, k.destination), k.expected) << k.destination;
}

TEST(MixerValues, TableOfShapes)
{
    // The rows fit one rule. The size is 1 − size − margin, not below 0.30; with r = 1 − that − 2
    // × margin, X is −16 × r and Y is 9 × r. For 0.25 and 0.02: 0.73, then r = 0.23, giving −3.68
    // and 2.07. In the last row 0.25 is raised to 0.30, r is 0.10, and the position follows the
    // raised size.
    struct Case {
        double size, margin;
        QString line;
    };
    const std::vector<Case> cases{
        {0.25, 0.02, "Tamanho: 0.73   ·   Posição X: -3.68   ·   Posição Y: 2.07"},
        {0.12, 0.0, "Tamanho: 0.88   ·   Posição X: -1.92   ·   Posição Y: 1.08"},
        {0.45, 0.06, "Tamanho: 0.49   ·   Posição X: -6.24   ·   Posição Y: 3.51"},
        {0.45, 0.3, "Tamanho: 0.30   ·   Posição X: -1.60   ·   Posição Y: 0.90"}, // from an older file
    };
    // Only the size and the margin change; the rest of the L-frame keeps its defaults, as
    // mixerLine needs no controller or widget.
    for (const Case &k : cases) {
        LFrameSettings l;
        l.size = k.size;
        l.margin = k.margin;
        EXPECT_EQ(LFrameTab::mixerLine(l), k.line);
    }
}

TEST_F(MediaViews, LFrameReadoutFollowsTheShapeAndFileRowsClear)
{
    LFrameTab tab(c->mediaController());
    EXPECT_EQ(tab.mixerReadout()->text(), LFrameTab::mixerLine(LFrameSettings{}));
    // The tab is already open when the setting changes, so the new text can only come from its
    // following the controller.
    edit([](MediaSettings &m) { m.lframe.size = 0.45; m.lframe.margin = 0.06; });
    EXPECT_EQ(tab.mixerReadout()->text(), "Tamanho: 0.49   ·   Posição X: -6.24   ·   Posição Y: 3.51");

    EXPECT_EQ(tab.backgroundRow()->shownName(), "nenhuma");
    EXPECT_TRUE(tab.backgroundRow()->clearButton()->isHidden());
    // Stands in for the file dialog, which would otherwise block the test. The path need not exist
    // for the row to show its file name.
    c->mediaController().mediaChooser = [](const QString &, bool, bool) { return QStringList{"/Users/x/Fundos/estadio.png"}; };
    tab.backgroundRow()->chooseButton()->click();
    EXPECT_EQ(tab.backgroundRow()->shownName(), "estadio.png");
    EXPECT_FALSE(tab.backgroundRow()->clearButton()->isHidden());
    tab.backgroundRow()->clearButton()->click();
    // Clearing unsets the optional path and does not leave an empty one, so the key is left out of
    // the file as well.
    EXPECT_FALSE(c->media().settings().lframe.bgImagePath);
    EXPECT_EQ(tab.backgroundRow()->shownName(), "nenhuma");
    EXPECT_FALSE(saved().lframe.bgImagePath) << "the clear reaches the state file";

    // The same side image twice: removing the selected path removes both.
    c->mediaController().mediaChooser = [](const QString &, bool, bool) { return QStringList{"/l/a.png", "/l/b.png", "/l/a.png"}; };
    c->mediaController().addLSideImages();
    // The list has three entries now but no selected row, and the button depends on the selection,
    // not on the list being filled.
    EXPECT_FALSE(tab.removeSideButton()->isEnabled());
    tab.sideList()->setCurrentRow(0);
    // The selection is the path and not the row number. That is why removing row 0 takes the equal
    // entry in row 2 with it and leaves only the middle image.
    ASSERT_EQ(tab.sideSelection(), QString("/l/a.png"));
    tab.removeSideButton()->click();
    EXPECT_EQ(c->media().settings().lframe.sideImages, QStringList{"/l/b.png"});
    EXPECT_FALSE(tab.sideSelection());
    EXPECT_FALSE(tab.removeSideButton()->isEnabled());

    tab.onAirButton()->click();
    EXPECT_TRUE(c->media().lframeOn());
    // The button names what the next click will do, so its text turns round once the frame is on
    // air.
    EXPECT_EQ(tab.onAirButton()->text(), "Tirar tela em L");
}

// Dragging rows writes the new order to the controller, and from there to
// the state file; a drop that changes nothing writes nothing.
TEST_F(MediaViews, ReorderReachesTheSavedState)
{
    edit([&](MediaSettings &m) {
        m.playlist = {still("a"), still("b"), still("c")};
        m.ads = {still("x", 30), still("y", 15)};
        m.sponsors = {"/l/um.png", "/l/dois.png", "/l/tres.png"};
    });
    // Writes the edit above before the count is taken; left pending, it would be written later and
    // counted as if the unchanged move had caused it.
    saved();
    PlayerTab player(c->mediaController());
    AdsTab ads(c->mediaController());
    SponsorsTab sponsors(c->mediaController());
    // The entry on air is a still of 8 s, and the two saved() calls that follow move the clock by
    // 2 s, so it is still playing when its badge is checked.
    c->mediaController().playMedia(playlist()[0].id, false);

    const int writes = c->stateStore().writesDone();
    // The drop is handed straight to the handler a drag would call. Row 1 dropped at gap 1 stays
    // where it is.
    player.list()->onMove({1}, 1);
    saved();
    EXPECT_EQ(c->stateStore().writesDone(), writes) << "an unchanged order is not written";

    // Three lists, three ways to move: the last row to the top, a swap of two, and the first row
    // to gap 3, below the last.
    player.list()->onMove({2}, 0);
    ads.list()->onMove({1}, 0);
    sponsors.list()->onMove({0}, 3);
    // Gives posted events their turn before the rows are read, so the lists have caught up with
    // the moves.
    QCoreApplication::processEvents();
    const MediaSettings onDisk = saved();
    EXPECT_EQ(names(onDisk.playlist), QStringList({"c", "a", "b"}));
    EXPECT_EQ(names(onDisk.ads), QStringList({"y", "x"}));
    EXPECT_EQ(onDisk.sponsors, QStringList({"/l/dois.png", "/l/tres.png", "/l/um.png"}));
    EXPECT_EQ(row(player.list(), 0)->name(), "c") << "the list shows the stored order";
    EXPECT_TRUE(row(player.list(), 1)->badgeShown()) << "the moved-away entry still plays";
    // The player knows its item by id. The entry went from index 0 to index 1, and both the badge
    // and nowPlaying follow it there.
    EXPECT_EQ(c->media().nowPlaying(), onDisk.playlist[1].id);
    EXPECT_EQ(ads.total()->text(), "Total: 0:45") << "the total does not change";
}

TEST_F(MediaViews, PlaylistRowsButtonsAndSelection)
{
    PlayerTab tab(c->mediaController());
    EXPECT_EQ(tab.list()->height(), 220);
    // With an empty list there is nothing to remove or to put on air, while adding must be
    // possible, or the list could never be filled.
    EXPECT_FALSE(tab.removeButton()->isEnabled());
    EXPECT_FALSE(tab.takeButton()->isEnabled());
    EXPECT_TRUE(tab.findChild<QPushButton *>("add")->isEnabled());

    // A folder named like a clip: the path exists but is not a file, which has to give another
    // reason than a path where nothing is.
    QDir(folder).mkdir("pasta.mp4");
    edit([&](MediaSettings &m) {
        m.playlist = {still("foto"), item(folder + "/sumiu.mp4", MediaKind::video, 0, "sumiu"),
                      item(folder + "/pasta.mp4", MediaKind::video, 75, "pasta"), still("outra")};
    });
    ASSERT_EQ(tab.list()->count(), 4);
    // Each row says what it is; a file that cannot be read says why.
    struct Row {
        QString name, duration, problem;
    };
    const std::vector<Row> rows{{"foto", "0:08", ""},
                                {"sumiu", "–", "Arquivo não encontrado"},
                                {"pasta", "1:15", "Não é um arquivo"},
                                {"outra", "0:08", ""}};
    // Length and problem are independent. The folder still shows its stored 75 s as 1:15, and the
    // missing file shows the dash because its stored length is 0.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(row(tab.list(), i)->name(), rows[i].name);
        EXPECT_EQ(row(tab.list(), i)->durationText(), rows[i].duration) << i;
        EXPECT_EQ(row(tab.list(), i)->problemText(), rows[i].problem) << i;
        EXPECT_FALSE(row(tab.list(), i)->badgeShown());
    }

    // The selection is the controller's both ways.
    tab.list()->setCurrentRow(3);
    EXPECT_EQ(c->media().selection(), playlist()[3].id);
    // From row 3 three steps back give row 0. The change starts in the controller this time, and
    // the list must follow it.
    c->mediaController().stepMediaSelection(-3);
    EXPECT_EQ(tab.list()->currentRow(), 0);
    EXPECT_TRUE(tab.takeButton()->isEnabled());

    tab.takeButton()->click();
    EXPECT_EQ(c->media().nowPlaying(), playlist()[0].id);
    EXPECT_TRUE(row(tab.list(), 0)->badgeShown());

    // "Colocar no ar" on another row plays it and leaves the selection.
    QMenu *menu = tab.rowMenu(playlist()[3].id);
    // The entry for putting the row on air is found by its place, so it has to stay first in the
    // menu.
    menu->actions().front()->trigger();
    EXPECT_EQ(c->media().nowPlaying(), playlist()[3].id);
    EXPECT_EQ(c->media().selection(), playlist()[0].id);
    EXPECT_FALSE(row(tab.list(), 0)->badgeShown());
    EXPECT_TRUE(row(tab.list(), 3)->badgeShown());

    // The badge leaves the moment a stop begins, while the picture fades.
    c->mediaController().stopMedia();
    EXPECT_FALSE(row(tab.list(), 3)->badgeShown());
    // nowPlaying stays set until the fade has ended, so the badge cannot be tied to it alone.
    EXPECT_TRUE(c->media().nowPlaying());

    // A missing file fails when started, with the reason the row showed.
    c->mediaController().playMedia(playlist()[1].id, false);
    // The reason is the same text the row shows, followed by the entry's name and not by its path.
    EXPECT_EQ(c->errorMessage(), QString("Arquivo não encontrado: sumiu"));
}

// A file that goes while the list is shown is marked in its row at once,
// in the playlist and in the break, and the mark leaves when it is back.
TEST_F(MediaViews, AFileThatGoesIsMarkedInItsRowWhenItGoes)
{
    PlayerTab player(c->mediaController());
    AdsTab ads(c->mediaController());
    edit([&](MediaSettings &m) {
        m.playlist = {still("foto"), still("outra")};
        m.ads = {still("comercial")};
    });
    const QString gone = folder + "/foto.png";
    const QString adGone = folder + "/comercial.png";
    // A copy is put aside before the picture is deleted, so that the very same content can be
    // moved back under its old name below.
    ASSERT_TRUE(QFile::copy(gone, gone + ".guardada"));
    ASSERT_TRUE(QFile::remove(gone));
    ASSERT_TRUE(QFile::remove(adGone));
    // The news of a deleted file comes through the event loop and not within remove(), so the rows
    // are waited for instead of being read at once.
    EXPECT_TRUE(processEventsUntil([&] {
        return row(player.list(), 0)->problemText() == "Arquivo não encontrado" &&
               row(ads.list(), 0)->problemText() == "Arquivo não encontrado";
    }));
    // Only the row whose file went is marked; its neighbour in the same folder must not be.
    EXPECT_EQ(row(player.list(), 1)->problemText(), "");

    ASSERT_TRUE(QFile::rename(gone + ".guardada", gone));
    EXPECT_TRUE(processEventsUntil([&] { return row(player.list(), 0)->problemText().isEmpty(); }));
}

// Removing the entry on air fades it out over its picture: the engine keeps
// the picture for as long as the layer is visible, so nothing black ever
// stands in for it, and the selection is cleared.
TEST_F(MediaViews, RemovingThePlayingEntryFadesItsPictureOut)
{
    PlayerTab tab(c->mediaController());
    edit([&](MediaSettings &m) {
        m.playlist = {still("a"), still("b")};
        m.fadeSeconds = 0.5;
    });
    // The second entry is selected. The take button plays the selection, and the remove button
    // later removes it, so the same entry is both on air and removed.
    c->media().setSelection(playlist()[1].id);
    tab.takeButton()->click();
    // The picture is loaded in real time, which the test's clock does not control. Without this
    // wait the frame could still be null for a reason that has nothing to do with the removal.
    ASSERT_TRUE(media::waitFor([&] {
        QCoreApplication::processEvents();
        return !c->mediaEngine().currentFrame().isNull();
    }));
    // Longer than the 0.5 s fade-in, so the fade-out starts from the full picture.
    advance(1);
    tab.removeButton()->click();
    // onAir turns false at once, while nowPlaying is cleared only when the fade has ended, as
    // checked after the loop.
    EXPECT_FALSE(c->media().onAir());
    EXPECT_FALSE(c->media().selection());
    EXPECT_FALSE(tab.removeButton()->isEnabled());
    EXPECT_EQ(names(playlist()), QStringList{"a"});
    // 70 steps of 0.01 s make 0.7 s, which covers the 0.5 s fade with some to spare. The fade and
    // the frame are read at the same instant, before the clock moves.
    for (int step = 0; step < 70; ++step) {
        const double f = onAir().fade.value(clock.now());
        if (f > 0.001)
            EXPECT_FALSE(c->mediaEngine().currentFrame().isNull()) << "visible at " << f << " without a picture";
        advance(0.01);
    }
    EXPECT_LE(onAir().fade.value(clock.now()), 0.001);
    EXPECT_FALSE(c->media().nowPlaying());
    // Once nothing is visible the engine must let the picture go, or the removed entry could show
    // again with a later fade.
    EXPECT_TRUE(c->mediaEngine().currentFrame().isNull());
}

TEST_F(MediaViews, BreakTabTotalsStartsAndKeepsItsOwnSelection)
{
    AdsTab tab(c->mediaController());
    EXPECT_EQ(tab.total()->text(), "Total: –");
    EXPECT_FALSE(tab.startButton()->isEnabled());
    EXPECT_FALSE(tab.removeButton()->isEnabled());

    edit([&](MediaSettings &m) {
        m.ads = {still("c30", 30), item(folder + "/c15.mp4", MediaKind::video, 15.4, "c15"), still("img", 8),
                 item(folder + "/zero.mp4", MediaKind::video, 0, "zero")};
        m.playlist = {still("p")};
    });
    // 30 + 15.4 + 8 + 0 = 53.4, shown rounded as 0:53. The total comes from the stored lengths:
    // the video files here do not exist, and an entry of unknown length adds nothing.
    EXPECT_EQ(tab.total()->text(), "Total: 0:53");
    EXPECT_TRUE(tab.startButton()->isEnabled());

    c->media().setSelection(playlist()[0].id);
    // A playlist item goes on air first, to show that the break's rows light up only for a break,
    // and that a break takes over from a running item.
    c->mediaController().playMedia(playlist()[0].id, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(row(tab.list(), i)->badgeShown()) << "a playlist item is on air";
    tab.startButton()->click();
    EXPECT_TRUE(c->media().playingFromAds());
    EXPECT_TRUE(row(tab.list(), 0)->badgeShown());

    tab.list()->setCurrentRow(2);
    // Row 2 is the picture, while the first commercial is on air. Removing what is selected must
    // not touch what is playing.
    EXPECT_EQ(tab.selection(), c->media().settings().ads[2].id);
    EXPECT_EQ(c->media().selection(), playlist()[0].id) << "the break's selection is its own";
    tab.removeButton()->click();
    EXPECT_EQ(names(c->media().settings().ads), QStringList({"c30", "c15", "zero"}));
    // After a removal the selection is empty and does not pass to the next row, so a second click
    // cannot remove another commercial.
    EXPECT_FALSE(tab.selection());
    EXPECT_TRUE(c->media().onAir()) << "another commercial was removed";
}

TEST_F(MediaViews, NowPlayingBarFollowsThePlayer)
{
    NowPlayingBar bar(c->mediaController());
    EXPECT_EQ(bar.title()->text(), "Nada tocando");
    EXPECT_FALSE(bar.stopButton()->isEnabled());
    EXPECT_FALSE(bar.pauseButton()->isEnabled());
    EXPECT_FALSE(bar.nextButton()->isEnabled());
    // The scrubber exists only while something with a position is loaded, so a null pointer here
    // is the expected answer.
    EXPECT_FALSE(bar.scrubber());
    // Taken from the idle bar, so the check after the stop needs no colour value of its own.
    const QColor grey = bar.lightColor();

    // A real clip is needed, because playing a missing file ends in an error and the bar would
    // have nothing to follow.
    const QString clip = media::clip("a43.mp4");
    ASSERT_FALSE(clip.isEmpty());
    edit([&](MediaSettings &m) {
        m.playlist = {item(clip, MediaKind::video, 4, "Abertura")};
        m.ads = {still("Promo", 20)};
    });
    c->mediaController().startAdBreak();
    // The word in front of the name tells the operator that the item comes from the break and not
    // from the playlist.
    EXPECT_EQ(bar.title()->text(), "Comercial: Promo");
    EXPECT_EQ(bar.lightColor(), Tally::onAir());
    EXPECT_FALSE(bar.scrubber()) << "a picture has no position";
    bar.pauseButton()->click();
    EXPECT_TRUE(c->media().paused());
    EXPECT_EQ(bar.lightColor(), Tally::warning());

    // Started while the commercial is paused: the new item replaces it, and the scrubber appears
    // because it is a video.
    c->mediaController().playMedia(playlist()[0].id, false);
    EXPECT_EQ(bar.title()->text(), "Abertura");
    ASSERT_TRUE(bar.scrubber());
    bar.stopButton()->click();
    EXPECT_EQ(bar.lightColor(), grey) << "grey at once";
    EXPECT_EQ(bar.title()->text(), "Abertura") << "the fading item keeps its name";
    // One second outlasts the 0.5 s fade; only then do the name and the scrubber go.
    advance(1);
    EXPECT_EQ(bar.title()->text(), "Nada tocando");
    EXPECT_FALSE(bar.scrubber());
}

// The automatic advance skips a truncated file and an empty one: each skip
// is told in the bar and in the phone's state, with no alert while the
// programme plays, until the operator starts an item himself.
TEST_F(MediaViews, SkipsOfTheAutomaticAdvanceAreToldUntilAnItemIsStartedByHand)
{
    MediaOperationView page(c->mediaController(), QColor(160, 125, 230));
    // isVisible is true only when the parents are shown too, so the page must be shown for the
    // status checks. The width decides how the long lines wrap.
    page.resize(900, 700);
    page.show();
    NowPlayingBar &bar = *page.bar();
    const QString empty = folder + "/vazio.mp4";
    // Opening for writing creates the file with no bytes, and the temporary object closes it at
    // the end of the statement. The file is found, so the skip comes from its content.
    ASSERT_TRUE(QFile(empty).open(QIODevice::WriteOnly));
    const QStringList clips{media::clip("numbers-320x180.mp4"), media::clip("cut.mp4"), media::clip("p50.mp4"),
                            media::clip("b169.mov")};
    // A clip that could not be provided has an empty path, and the test stops here instead of
    // counting it as one more skipped item.
    ASSERT_FALSE(clips.contains(QString()));
    // Good and bad files take turns, so each automatic advance meets exactly one that cannot play
    // and one after it that can.
    edit([&](MediaSettings &m) {
        m.endAction = MediaEndAction::next;
        m.playlist = {item(clips[0], MediaKind::video, 1, "sem-audio"), item(clips[1], MediaKind::video, 4, "cortado"),
                      item(clips[2], MediaKind::video, 2, "curto"), item(empty, MediaKind::video, 0, "vazio"),
                      item(clips[3], MediaKind::video, 3, "bom")};
    });
    // Reads the state anew on each call, so the phone's text is compared with the controller's at
    // that moment.
    const auto liveStatus = [&] {
        return QJsonDocument::fromJson(c->controlController().controlStateJSON()).object()["media_status"].toString();
    };
    c->mediaController().playMedia(playlist()[0].id, false);
    ASSERT_EQ(c->media().nowPlaying(), playlist()[0].id);
    EXPECT_FALSE(bar.status()->isVisible());
    EXPECT_EQ(liveStatus(), "");

    // The end of the item is reported directly instead of waiting for the clip to run out. From
    // index 0 the advance fails on 1 and must go on to 2 within the same call.
    c->mediaController().mediaItemEnded();
    ASSERT_EQ(c->media().nowPlaying(), playlist()[2].id) << "the truncated file is skipped";
    c->mediaController().mediaItemEnded();
    ASSERT_EQ(c->media().nowPlaying(), playlist()[4].id) << "the empty file is skipped";
    // An alert asks for an answer; during the programme the skip is told in the status alone.
    EXPECT_FALSE(c->errorMessage()) << "no alert while the programme plays";

    const QStringList told = c->media().status().split('\n');
    // One line for each skip: the second is added below the first, so the operator still learns of
    // both after the next advance.
    ASSERT_EQ(told.size(), 2) << c->media().status().toStdString();
    // Only the fixed beginning and the entry's name are compared, as the reason after the colon is
    // left open.
    EXPECT_TRUE(told[0].startsWith("Item pulado. Não consegui reproduzir cortado: ")) << told[0].toStdString();
    EXPECT_TRUE(told[1].startsWith("Item pulado. Não consegui reproduzir vazio: ")) << told[1].toStdString();
    // Lets the layout settle first, since the label's height is read below and the text has just
    // gained lines.
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar.status()->isVisible());
    EXPECT_EQ(bar.status()->text(), c->media().status());
    // The height the label has must reach what its text needs at this width, or the last line
    // would be cut off.
    EXPECT_GE(bar.status()->height(), bar.status()->heightForWidth(bar.status()->width())) << "every line shows";
    EXPECT_EQ(liveStatus(), c->media().status());

    // Starting an item by hand clears the text in all three places: the controller, the bar and
    // the phone's state.
    c->mediaController().playMedia(playlist()[0].id, false);
    EXPECT_EQ(c->media().status(), "");
    EXPECT_FALSE(bar.status()->isVisible());
    EXPECT_EQ(liveStatus(), "");
}

// The scrubber asks the player no more than four times a second, and not at
// all while its page is hidden, while the operator drags it or while the
// media is paused.
TEST(MediaScrubberPolling, AtMostFourTimesASecondAndNeverWhileHidden)
{
    // The real time of each position read, in milliseconds, noted inside the callback. This test
    // runs on real timers, with a made-up player in place of the controller.
    std::vector<qint64> reads;
    QElapsedTimer since;
    since.start();
    bool paused = false;
    MediaScrubber::Player player{[&] {
                                     reads.push_back(since.elapsed());
                                     return std::pair{12.0, 120.0};
                                 },
                                 [](double) {}, [&] { return paused; }};
    QStackedWidget pages;
    auto *media = new QWidget;
    // Has the first page as its parent and is deleted with it, and the page with the stack, so
    // neither needs a delete.
    auto *scrubber = new MediaScrubber(player, media);
    pages.addWidget(media);
    pages.addWidget(new QWidget);
    EXPECT_FALSE(scrubber->polling()) << "not shown yet";
    pages.show();
    ASSERT_TRUE(scrubber->polling());

    // The gaps are measured from here on. The first one reaches back to reads[start − 1], so the
    // scrubber must have read at least once by being shown.
    const size_t start = reads.size();
    // The limit is generous because only gaps that are too short count as a failure; a loaded
    // machine may make them longer.
    ASSERT_TRUE(processEventsUntil([&] { return reads.size() >= start + 4; }, 60'000));
    for (size_t i = start; i < reads.size(); ++i)
        EXPECT_GE(reads[i] - reads[i - 1], MediaScrubber::pollMs) << i;
    EXPECT_EQ(scrubber->readout()->text(), "0:12 / 2:00");

    // Another page shown: the media page stays alive, hidden.
    pages.setCurrentIndex(1);
    EXPECT_FALSE(scrubber->polling());
    const size_t hidden = reads.size();
    // The count is held against the time while hidden, beside polling(), so a read from some other
    // source than the timer would show too.
    QCoreApplication::processEvents();
    EXPECT_EQ(reads.size(), hidden);
    pages.setCurrentIndex(0);
    EXPECT_TRUE(scrubber->polling());

    paused = true;
    // The pause is a plain function the scrubber has to ask; rebuild is the moment it does so and
    // stops or starts its timer.
    scrubber->rebuild();
    EXPECT_FALSE(scrubber->polling());
    paused = false;
    scrubber->rebuild();
    EXPECT_TRUE(scrubber->polling());

    // setSliderDown sends the same pressed and released signals as the mouse, so this is a drag
    // for the scrubber.
    scrubber->slider()->setSliderDown(true);
    EXPECT_FALSE(scrubber->polling());
    scrubber->slider()->setSliderDown(false);
    EXPECT_TRUE(scrubber->polling());
}

// A drag seeks only when let go; the skips read the position afresh.
TEST(MediaScrubberSeek, DragSeeksOnReleaseAndSkipsMoveTenSeconds)
{
    double current = 4, duration = 120;
    std::vector<double> seeks;
    // The seek is only recorded and does not change current, so each later read still gives the
    // value the test has set. The widget is never shown, so it does not poll in between.
    MediaScrubber scrubber({[&] { return std::pair{current, duration}; }, [&](double s) { seeks.push_back(s); },
                            [] { return false; }});
    QSlider *slider = scrubber.slider();
    slider->setSliderDown(true);
    // A quarter of the slider stands for a quarter of the 120 s, which is the 0:30 in the text and
    // the 30 sought on release.
    slider->setValue(slider->maximum() / 4);
    EXPECT_TRUE(scrubber.dragging());
    EXPECT_EQ(scrubber.readout()->text(), "0:30 / 2:00");
    EXPECT_TRUE(seeks.empty());
    // The player has moved on during the drag. The rebuild must neither pull the handle back nor
    // change the text under the operator's finger.
    current = 5;
    scrubber.rebuild();
    EXPECT_EQ(scrubber.readout()->text(), "0:30 / 2:00") << "the drag holds against the player";
    slider->setSliderDown(false);
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(seeks[0], 30);
    EXPECT_FALSE(scrubber.dragging());

    // Both skips start from the 5 the player reports and not from the 30 of the drag: 5 − 10 = −5
    // and 5 + 10 = 15. The negative value is passed on as it is.
    scrubber.backButton()->click();
    scrubber.forwardButton()->click();
    ASSERT_EQ(seeks.size(), 3u);
    EXPECT_DOUBLE_EQ(seeks[1], -5) << "the engine clamps";
    EXPECT_DOUBLE_EQ(seeks[2], 15);

    // Without a length there is no fraction to place the handle at, so it rests at 0 and both
    // times show the dash.
    current = 0;
    duration = 0;
    scrubber.rebuild();
    EXPECT_EQ(scrubber.readout()->text(), "– / –");
    EXPECT_EQ(slider->value(), 0);
}

TEST_F(MediaViews, PlayerSettingsShowTheStoredValuesAndTheFraming)
{
    PlayerSettingsView view(c->mediaController());
    // Finds a slider by the text of its first label. The question mark for a title that is not
    // there makes the comparison fail with a readable value.
    const auto sliderText = [&](const QString &title) {
        for (LabeledSlider *s : view.findChildren<LabeledSlider *>())
            if (s->findChild<QLabel *>()->text() == title)
                return s->valueText();
        return QString("?");
    };
    EXPECT_EQ(view.findChild<QComboBox *>("endAction")->currentText(), "Tocar o próximo");
    EXPECT_EQ(sliderText("Volume"), "1.00");
    EXPECT_EQ(sliderText("Fade"), "0.5 s");
    EXPECT_EQ(sliderText("Tempo imagens"), "8 s");
    // isHidden is asked, not isVisible: the view is never shown, so isVisible would be false for
    // both parts whatever the layout.
    EXPECT_TRUE(view.windowControls()->isHidden());
    EXPECT_FALSE(view.fullscreenHelp()->isHidden());

    // Button 1 is the window layout. The click must reach the settings and the graphics on air,
    // and swap the controls with the help text.
    view.layoutButton(1)->click();
    EXPECT_EQ(c->media().settings().layout, MediaLayout::window);
    EXPECT_EQ(onAir().layout, MediaLayout::window) << "pushed to the air";
    EXPECT_FALSE(view.windowControls()->isHidden());
    EXPECT_TRUE(view.fullscreenHelp()->isHidden());
    EXPECT_EQ(sliderText("Tamanho"), "0.50");
    EXPECT_EQ(sliderText("Horizontal"), "0.66");
    EXPECT_EQ(sliderText("Vertical"), "0.40");

    // A value from an older file stays until the slider moves.
    edit([](MediaSettings &m) { m.imageSeconds = 90; });
    // Showing the stored 90 must not write anything back. If filling the slider counted as a move,
    // opening the page would change the setting.
    EXPECT_EQ(sliderText("Tempo imagens"), "90 s");
    EXPECT_EQ(c->media().settings().imageSeconds, 90);
}

TEST_F(MediaViews, SponsorsListCornersAndRemoval)
{
    SponsorsTab tab(c->mediaController());
    EXPECT_FALSE(tab.removeButton()->isEnabled());
    const QString logo = folder + "/Banco Central.png";
    QImage(200, 100, QImage::Format_ARGB32).save(logo);
    // The same logo twice with a missing file between them. All three are added, which the removal
    // by path at the end needs.
    c->mediaController().mediaChooser = [&](const QString &, bool, bool) { return QStringList{logo, folder + "/sumiu.png", logo}; };
    c->mediaController().addSponsors();
    ASSERT_EQ(tab.list()->count(), 3);
    QWidget *first = tab.list()->rowWidget(0);
    // The name shown is the file's without its extension.
    EXPECT_EQ(first->findChild<QLabel *>("name")->text(), "Banco Central");
    EXPECT_TRUE(first->findChild<QLabel *>("thumbnail"));
    EXPECT_FALSE(tab.list()->rowWidget(1)->findChild<QLabel *>("thumbnail")) << "no picture, name only";

    // A scale other than the default, so that a corner button which reset the whole placement
    // would be noticed.
    edit([](MediaSettings &m) { m.sponsorPlacement.scale = 1.4; });
    tab.corner("Inf. esquerdo")->click();
    const Placement p = c->media().settings().sponsorPlacement;
    // The corner sets x and y alone; the size the operator chose stays.
    EXPECT_DOUBLE_EQ(p.x, 0.13);
    EXPECT_DOUBLE_EQ(p.y, 0.80);
    EXPECT_DOUBLE_EQ(p.scale, 1.4);
    EXPECT_DOUBLE_EQ(onAir().sponsorPlacement.y, 0.80);

    tab.list()->setCurrentRow(2);
    tab.removeButton()->click();
    // The selected row is the second copy, at index 2. The removal goes by path, so the one at
    // index 0 goes too and only the missing file's entry is left.
    EXPECT_EQ(c->media().settings().sponsors, QStringList{folder + "/sumiu.png"}) << "every copy goes";
    EXPECT_FALSE(tab.selection());
}

TEST_F(MediaViews, OperationButtonsFollowTheController)
{
    MediaOperationView page(c->mediaController(), QColor(160, 125, 230));
    edit([&](MediaSettings &m) {
        m.playlist = {still("a")};
        m.ads = {still("ad")};
    });
    ActionButton *media = page.button("Mídia");
    // Stops here if no button has this label, since the pointer is used in the next lines.
    ASSERT_TRUE(media);
    media->click();
    EXPECT_TRUE(media->lit());
    EXPECT_FALSE(page.button("Intervalo")->lit()) << "a playlist item, not the break";
    page.button("Pausar")->click();
    EXPECT_TRUE(c->media().paused());
    // Pausing changes the label of the button, so it has to be looked up by its new name, and by
    // the old one it would no longer be found.
    ASSERT_TRUE(page.button("Continuar"));
    EXPECT_EQ(page.button("Continuar")->look().icon, "play.fill");
    page.button("Intervalo")->click();
    EXPECT_TRUE(page.button("Intervalo")->lit());
    // Sponsors and L-frame are layers of their own: they go on air while the break plays and do
    // not take each other off.
    page.button("Patrocínio")->click();
    page.button("Tela em L")->click();
    EXPECT_TRUE(c->media().sponsorsOn());
    EXPECT_TRUE(c->media().lframeOn());
}

// Typing the label changes it on air key by key, also with the countdown off.
TEST_F(MediaViews, BreakCountdownOptionsWriteAsTheOperatorTypes)
{
    AdsSettingsView view(c->mediaController());
    // Looked up by type alone, without a name, so a second checkbox in this view could be found in
    // its place.
    QCheckBox *shown = view.findChild<QCheckBox *>();
    QLineEdit *label = view.findChild<QLineEdit *>("adCountdownText");
    ASSERT_TRUE(shown && label);
    EXPECT_TRUE(shown->isChecked());
    EXPECT_EQ(label->text(), "VOLTAMOS EM");
    shown->click();
    EXPECT_FALSE(c->media().settings().adCountdown);
    // The text stays open to editing with the countdown off, so it can be prepared before the
    // countdown is shown again.
    EXPECT_TRUE(label->isEnabled());
    label->selectAll();
    // The keys arrive one by one, and no Enter or loss of focus follows. The checks below pass
    // only if the text is written while it is being typed.
    QTest::keyClicks(label, "JÁ VOLTAMOS");
    EXPECT_EQ(c->media().settings().adCountdownText, "JÁ VOLTAMOS");
    EXPECT_EQ(onAir().countdownText, "JÁ VOLTAMOS");
    EXPECT_EQ(saved().adCountdownText, "JÁ VOLTAMOS");
}
