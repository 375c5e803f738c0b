// The coalesced save of the state file.
#include "AppControllerTestAccess.h"
#include "ControllerFixture.h"

#include "core/StateStore.h"
#include "support/MegabyteShow.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <future>
#include <thread>

#include <sys/stat.h>

using namespace tvx;
using namespace tvx::test;

namespace {

// Starts a controller for each test and lets start-up settle, so the tests can count writes of the
// state file from a known point. Most tests then change something through the controller, move
// time with advance() and compare writes() with the baseline, or read the file back through
// stateOnDisk().
class StateFile : public ::testing::Test, public ControllerFixture {
protected:
    void SetUp() override
    {
        start();
        advance(5);  // whatever start-up asked for is done
        // Taken after the five seconds, so a write asked for by start-up is not counted against a
        // test.
        baseline = writes();
    }
    int baseline = 0;
};

TEST_F(StateFile, TenChangesTenthOfASecondApartGiveOneWriteHalfASecondAfterTheLast)
{
    for (int i = 0; i < 10; ++i) {
        controller->layers().setCrawlText(QStringLiteral("texto %1").arg(i));
        advance(0.1);
    }
    EXPECT_EQ(writes(), baseline) << "changes every 0.1 s never let a write through";
    // The last change came 0.1 s before the loop ended, so this stands 0.49 s after it, just short
    // of the half second. The next 0.02 s makes 0.51 s and lets the single write through.
    advance(0.39);
    EXPECT_EQ(writes(), baseline);
    advance(0.02);
    EXPECT_EQ(writes(), baseline + 1);
    EXPECT_EQ(stateOnDisk().crawlText, QStringLiteral("texto 9"));
    // Long enough for a leftover request from any of the ten changes to show itself as a second
    // write.
    advance(5);
    EXPECT_EQ(writes(), baseline + 1);
}

TEST_F(StateFile, SaveWhileLoadingMarksNothingAndWritesNothing)
{
    // Cleared first, so a dirty project at the end can only come from the two setters below.
    controller->project().setDirty(false);
    const int generation = controller->saveGeneration();
    AppControllerTestAccess::loading(*controller) = true;
    controller->lowerThirds().setRundown({});
    controller->lowerThirds().setTransition(2);
    AppControllerTestAccess::loading(*controller) = false;
    EXPECT_EQ(controller->saveGeneration(), generation);
    EXPECT_FALSE(controller->project().dirty());
    // Well past the half-second delay: a request made during the load would have been written by
    // now.
    advance(2);
    EXPECT_EQ(writes(), baseline);
}

TEST_F(StateFile, ApplyMakesOneRequestForTheWholeLoad)
{
    const int generation = controller->saveGeneration();
    SavedState state;
    state.crawlText = QStringLiteral("carregado");
    controller->apply(state);
    // The generation moves once per save request, so exactly one step means the fields that
    // apply() sets did not each ask for their own save.
    EXPECT_EQ(controller->saveGeneration(), generation + 1);
    EXPECT_TRUE(controller->project().dirty());
    advance(0.6);
    EXPECT_EQ(writes(), baseline + 1);
    EXPECT_EQ(stateOnDisk().crawlText, QStringLiteral("carregado"));
}

TEST_F(StateFile, QuitWritesAtOnceAndThePendingRequestWritesNothingMore)
{
    controller->layers().setCrawlSpeed(222);
    // Still inside the half second, so the delayed save is pending when flushSave() runs. The two
    // seconds further down carry time past the moment it was due.
    advance(0.2);
    ASSERT_TRUE(controller->flushSave());
    EXPECT_EQ(writes(), baseline + 1) << "the write is done when flushSave returns";
    EXPECT_EQ(stateOnDisk().crawlSpeed, 222);
    advance(2);
    EXPECT_EQ(writes(), baseline + 1);
}

TEST_F(StateFile, IsPrivateToItsOwner)
{
    controller->flushSave();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(statePath).constData(), &info), 0);
    // The mask drops the file type bits: a regular file with mode 0100600 gives 0600, read and
    // write for the owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600);
}

TEST_F(StateFile, FolderRemovedWhileRunningIsMadeAgain)
{
    // The folder goes after start-up, so the save itself has to create it again; a folder made
    // only at start would not be enough.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    controller->lowerThirds().setAutoOut(3);
    advance(0.6);
    EXPECT_TRUE(QFileInfo::exists(statePath));
    EXPECT_EQ(stateOnDisk().autoOut, 3);
}

TEST_F(StateFile, SnapshotCarriesTheShowAndTheOutputChoices)
{
    controller->sdi().setKeyMode(KeyMode::fillOnly);
    controller->sdi().setPremultiplied(false);
    controller->layers().setLogoPath(QStringLiteral("/tmp/logo.png"));
    controller->lowerThirds().setDefaultStyleID(controller->lowerThirds().styles().at(2).id);
    ScreenSettings screen;
    // The other screen fields keep their defaults.
    screen.width = 1280;
    controller->screen().setSettings(screen);
    controller->flushSave();
    const SavedState disk = stateOnDisk();
    EXPECT_EQ(disk.keyMode, KeyMode::fillOnly);
    EXPECT_FALSE(disk.premultiplied);
    EXPECT_EQ(disk.logoPath, QStringLiteral("/tmp/logo.png"));
    EXPECT_EQ(disk.defaultStyleID, controller->lowerThirds().styles().at(2).id);
    EXPECT_EQ(disk.screen.width, 1280);
    EXPECT_EQ(disk.rundown, controller->lowerThirds().rundown());
}

// The show of megabyte texts at quit: the whole of it is in the file when
// the shut-down returns.
TEST_F(StateFile, QuitWithAMegabyteShowWritesTheWholeShow)
{
    SavedState show;
    show.crawlText = test::megabyteOf(QStringLiteral("Aviso do rodapé"));
    show.match.venue = test::megabyteOf(QStringLiteral("Estádio Municipal"));
    show.church.countdown.title = test::megabyteOf(QStringLiteral("O CULTO COMEÇA EM"));
    // apply() only requests a save, and time is not advanced before shutdown(), so the shut-down
    // has to write the show itself.
    controller->apply(show);
    controller->shutdown();
    const SavedState disk = stateOnDisk();
    EXPECT_EQ(disk.crawlText, show.crawlText);
    EXPECT_EQ(disk.match.venue, show.match.venue);
    EXPECT_EQ(disk.church.countdown.title, show.church.countdown.title);
    // Compares the complete encoding, which also catches a difference in fields not checked one by
    // one above.
    EXPECT_EQ(disk.encodeCompact(), controller->currentState().encodeCompact());
}

// A save hands over its snapshot and returns; the writer encodes it. While
// it writes, later saves queue: only the last of them is encoded and
// written, so the writes never fall behind and never land out of order.
TEST(StateStoreWrites, EncodeOnTheWriterAndKeepOnlyTheLatestQueued)
{
    const QString folder = freshFolder(QStringLiteral("escrita"));
    StateStore store(folder + QStringLiteral("/estado.json"));
    const std::thread::id caller = std::this_thread::get_id();
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    bool encodedByCaller = true;
    store.writeLater([&] {
        encodedByCaller = std::this_thread::get_id() == caller;
        started.set_value();
        // Waits only on another thread. If the store encoded on the calling thread, waiting here
        // would hang, because that same thread sets the release further down; this way the test
        // fails on its expectation instead.
        if (!encodedByCaller)
            released.wait();
        return QByteArray(R"({"primeiro":true})");
    });
    // From here the writer is held inside the first encode, so the next two saves must queue
    // behind it.
    started.get_future().wait();
    bool middleEncoded = false;
    store.writeLater([&] {
        middleEncoded = true;
        return QByteArray(R"({"meio":true})");
    });
    store.writeLater([] { return QByteArray(R"({"ultimo":true})"); });
    release.set_value();
    store.drain();
    EXPECT_FALSE(encodedByCaller);
    EXPECT_FALSE(middleEncoded);
    // The first and the last of three saves; the middle one was replaced while queued.
    EXPECT_EQ(store.writesDone(), 2);
    QFile file(store.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(R"({"ultimo":true})"));
    QDir(folder).removeRecursively();
}

// A save that fails is told once, not at every change while it keeps failing.
TEST(StateFileFailure, FailedWriteIsReportedOnceUntilAWriteSucceeds)
{
    // A local fixture rather than a base class, because statePath has to be changed before
    // start().
    ControllerFixture f;
    // A file where the folder should be: no write can succeed, not even as root.
    const QString blocker = f.folder + QStringLiteral("/bloqueio");
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(blocker).open(QIODevice::WriteOnly);
    f.statePath = blocker + QStringLiteral("/estado.json");
    AppController &c = f.start();
    f.advance(5);

    c.layers().setCrawlText(QStringLiteral("a"));
    f.advance(0.6);
    ASSERT_TRUE(c.errorMessage().has_value());
    EXPECT_TRUE(c.errorMessage()->startsWith(QStringLiteral("Não foi possível salvar o estado")));

    // Emptied so that a message seen after the next change could only come from a new report.
    c.setErrorMessage(std::nullopt);
    c.layers().setCrawlText(QStringLiteral("b"));
    f.advance(0.6);
    EXPECT_FALSE(c.errorMessage().has_value()) << "still failing: already told";
    EXPECT_FALSE(c.flushSave());

    // With the file gone, the folder can be made at that path and the next write succeeds, which
    // also re-arms the report for a later failure.
    ASSERT_TRUE(QFile::remove(blocker));
    c.layers().setCrawlText(QStringLiteral("c"));
    f.advance(0.6);
    EXPECT_FALSE(c.errorMessage().has_value());
    EXPECT_EQ(f.stateOnDisk().crawlText, QStringLiteral("c"));

    // The successful save turned this path into a folder holding the state file, so it takes a
    // recursive removal before a plain file can block it again.
    ASSERT_TRUE(QDir(blocker).removeRecursively());
    QFile(blocker).open(QIODevice::WriteOnly);
    c.layers().setCrawlText(QStringLiteral("d"));
    f.advance(0.6);
    EXPECT_TRUE(c.errorMessage().has_value()) << "failing again after a success is told again";
    EXPECT_EQ(*c.errorMessage(), "Não foi possível salvar o estado do programa: pasta não encontrada. "
                                 "As mudanças continuam valendo nesta sessão; a próxima mudança tenta salvar de novo.");
}

// At quit there is no next change: the operator learns that this session's
// changes are lost and where the state file is, even when already told.
TEST(StateFileFailure, FailedWriteAtQuitSaysTheSessionsChangesAreNotSavedAndWhere)
{
    ControllerFixture f;
    const QString blocker = f.folder + QStringLiteral("/bloqueio");
    QFile(blocker).open(QIODevice::WriteOnly);
    f.statePath = blocker + QStringLiteral("/estado.json");
    AppController &c = f.start();
    c.layers().setCrawlText(QStringLiteral("a"));
    f.advance(0.6);
    ASSERT_TRUE(c.errorMessage().has_value());

    // The failure has been told once by now; clearing it shows that the text below comes from
    // shutdown() itself.
    c.setErrorMessage(std::nullopt);
    c.shutdown();
    EXPECT_EQ(c.errorMessage(), QStringLiteral("Não foi possível salvar as mudanças feitas nesta sessão: "
                                               "pasta não encontrada. O arquivo de estado fica em %1.")
                                    .arg(f.statePath));
}

} // namespace
