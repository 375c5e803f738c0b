// New, open and save of project files through the controller.
#include "ControllerFixture.h"

#include "core/show/ProjectFile.h"
#include "graphics/renderer/Renderer.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::test;

namespace {

// Google Test builds a new object of this class for each test, so every test has a controller of
// its own from start(). QSettings outlives that object, which is why SetUp() has to empty it by
// hand. The tests act through c() and then compare the controller's state with the files on disk
// and the stored settings.
class ProjectOnController : public ::testing::Test, public ControllerFixture {
protected:
    void SetUp() override
    {
        // The settings are emptied before start(), because the controller reads the known projects
        // from them as it starts. A project remembered by an earlier test would otherwise turn up
        // in the exact recent lists compared below.
        QSettings().clear();
        start();
    }
    AppController &c() { return *controller; }

    // Makes the missing parent folders, replaces whatever the file held and returns the path, so a
    // call can stand where a path is wanted. The local QFile is destroyed on return, which flushes
    // and closes the file before the caller uses it.
    QString makeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
};

// Saves a show with its logo, moves the project file and its media folder together, and opens it
// from the new place. The logo must then point into the moved folder, so neither its first source
// nor the first save location may be fixed in the project.
TEST_F(ProjectOnController, SavedMovedAndOpenedAgain)
{
    // A real picture (the renderer reports an unreadable one), padded so the
    // copy reports progress on its way.
    QByteArray png;
    {
        // The buffer writes into png through a pointer, so the block ends the buffer before png is
        // read and padded.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        picture.save(&buffer, "PNG");
    }
    // 3 << 20 is 3,145,728 zero bytes. They follow the end of the PNG data, where they do not keep
    // the picture from being decoded.
    const QString logo = makeFile(freshFolder("fontes") + "/logo.png", png + QByteArray(3 << 20, '\0'));
    c().layers().setLogoPath(logo);
    c().lowerThirds().setRundown({LowerThird{QUuid::createUuid(), "Ana", "Pastora", {}}});

    std::vector<double> progress;
    // The progress is an optional that holds a value only while a copy runs, so empty readings are
    // passed over. The last one kept must be 1.0, even though the optional is empty again once the
    // save has ended.
    QObject::connect(&c().project(), &ProjectState::changed, [&] {
        if (c().project().mediaCopyProgress())
            progress.push_back(*c().project().mediaCopyProgress());
    });
    const QString saved = freshFolder("eventos") + "/Culto.tavrixel";
    ASSERT_TRUE(saveProject(c(), QUrl::fromLocalFile(saved)));
    EXPECT_EQ(c().project().url(), QUrl::fromLocalFile(saved));
    EXPECT_FALSE(c().project().dirty());
    EXPECT_EQ(c().sdi().status(), "Projeto salvo: Culto");
    EXPECT_FALSE(c().errorMessage());
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_FALSE(c().project().mediaCopyProgress());
    // The show keeps using its media where they were.
    EXPECT_EQ(c().layers().logoPath(), logo);

    const QString moved = freshFolder("pendrive") + "/Culto.tavrixel";
    // The media live beside the project in a folder whose name comes from the project's path, so
    // the file and the folder have to be renamed as a pair.
    ASSERT_TRUE(QFile::rename(saved, moved));
    ASSERT_TRUE(QDir().rename(ProjectFile::mediaFolder(saved), ProjectFile::mediaFolder(moved)));

    // Rundown and sheet status are changed before the opening, so that the checks after it cannot
    // pass on values left from the first save.
    c().lowerThirds().setRundown({});
    c().lowerThirds().setSheetStatus("antigo");
    c().projectController().openProject(QUrl::fromLocalFile(moved), false);
    EXPECT_EQ(c().layers().logoPath(), ProjectFile::mediaFolder(moved) + "/logo.png");
    ASSERT_EQ(c().lowerThirds().rundown().size(), 1u);
    EXPECT_EQ(c().lowerThirds().rundown()[0].title, "Ana");
    EXPECT_EQ(c().project().url(), QUrl::fromLocalFile(moved));
    EXPECT_FALSE(c().project().dirty());
    EXPECT_EQ(c().lowerThirds().sheetStatus(), "");
    EXPECT_EQ(c().sdi().status(), "Projeto aberto: Culto");
    // The opening puts the new path ahead of the old one. The old path stays listed although its
    // file has moved: an entry goes when opening it finds no file, as OpenFailuresAreReported
    // shows.
    EXPECT_EQ(c().project().recentProjects().mid(0, 2), (QStringList{moved, saved}));
    EXPECT_EQ(QSettings().value("ultimoProjeto").toString(), moved);
}

// Cancels from inside the controller's own change signal, so the request arrives in the middle of
// the copy. The earlier project file must stay byte for byte as it was, and the media already
// copied must go.
TEST_F(ProjectOnController, ACancelledSaveLeavesTheProjectUnsavedAndSaysSo)
{
    const QString saved = freshFolder("eventos") + "/Culto.tavrixel";
    ASSERT_TRUE(saveProject(c(), QUrl::fromLocalFile(saved)));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // 12 << 20 is 12,582,912 bytes, enough work for the copy to be met under way. The content need
    // not be a picture, as only the copying matters here.
    c().layers().setLogoPath(makeFile(freshFolder("fontes") + "/logo.png", QByteArray(12 << 20, 'L')));
    ASSERT_TRUE(c().project().dirty());
    QObject::connect(&c().project(), &ProjectState::changed, [&] {
        const auto copy = c().projectController().mediaCopyUnderWay();
        // Cancelling waits until the copy names a file, so that it interrupts a file and not the
        // moment before the first one.
        if (copy && !copy->file.isEmpty())
            c().projectController().cancelMediaCopy();
    });
    EXPECT_FALSE(saveProject(c(), QUrl::fromLocalFile(saved)));
    EXPECT_EQ(c().errorMessage(), "O projeto não foi salvo: a cópia das mídias foi cancelada.");
    EXPECT_TRUE(c().project().dirty());
    EXPECT_FALSE(c().projectController().mediaCopyUnderWay());
    EXPECT_FALSE(c().project().mediaCopyProgress());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // QDir::isEmpty() is true for an empty folder and also for one that does not exist, so either
    // outcome of the clean-up passes.
    EXPECT_TRUE(QDir(ProjectFile::mediaFolder(saved)).isEmpty());
}

// The copy runs while the show goes on: edits are taken (and stay out of the
// snapshot being saved), but nothing that would change the project is.
TEST_F(ProjectOnController, WhileTheMediaAreCopiedProjectOperationsAreRefused)
{
    // The earlier save gives the controller a url to hold on to. It must stay through every
    // refused operation and change only when the second save has ended.
    const QString first = freshFolder("eventos") + "/Antes.tavrixel";
    ASSERT_TRUE(saveProject(c(), QUrl::fromLocalFile(first)));
    c().layers().setLogoPath(makeFile(freshFolder("fontes") + "/logo.png", QByteArray(12 << 20, 'L')));
    const auto rundown = c().lowerThirds().rundown();

    const QString saved = freshFolder("eventos") + "/Culto.tavrixel";
    std::optional<bool> result;
    QEventLoop loop;
    // False here means not saved yet: the outcome comes later through the callback. A refused save
    // returns false too, so the return value alone does not tell a running copy from a refusal.
    EXPECT_FALSE(c().projectController().writeProjectWithMedia(QUrl::fromLocalFile(saved), [&](bool ok) {
        result = ok;
        loop.quit();
    }));
    ASSERT_TRUE(c().projectController().mediaCopyUnderWay());
    EXPECT_EQ(c().project().mediaCopyProgress(), 0.0);

    std::optional<bool> refusedSave;
    // Each name labels its operation in a failure message. The calls that return a bool check the
    // refusal themselves, and the loop below checks what they share.
    const std::vector<std::pair<const char *, std::function<void()>>> operations{
        {"novo", [&] { c().projectController().newProject(); }},
        {"abrir", [&] { c().projectController().openProject(QUrl::fromLocalFile(first), false); }},
        {"abrir recente", [&] { c().projectController().openProject(QUrl::fromLocalFile(first), true); }},
        {"abrir painel", [&] { c().projectController().openProjectPanel(); }},
        {"salvar", [&] { EXPECT_FALSE(c().projectController().writeProject(QUrl::fromLocalFile(first), [&](bool ok) { refusedSave = ok; })); }},
        {"salvar como", [&] { EXPECT_FALSE(c().projectController().saveProjectAs()); }},
        {"pergunta ao sair", [&] { EXPECT_FALSE(c().projectController().confirmDiscardChanges()); }},
    };
    for (const auto &[name, operation] : operations) {
        // The status is emptied before each call, so the waiting message has to come from this
        // operation and not from the one before it.
        c().sdi().setStatus(QString());
        operation();
        EXPECT_EQ(c().sdi().status(), "Aguarde: as mídias do projeto ainda estão sendo copiadas.") << name;
        EXPECT_EQ(c().project().url(), QUrl::fromLocalFile(first)) << name;
        EXPECT_EQ(c().lowerThirds().rundown(), rundown) << name;
    }
    // An empty optional is not equal to false, so this also proves that the refused save did call
    // its callback.
    EXPECT_EQ(refusedSave, false);
    // This edit comes after the snapshot was taken, so a save that ends well must still leave the
    // project dirty. The second save below takes a new snapshot and clears the flag.
    c().layers().setCrawlText("mudou durante a cópia");

    // Had the callback already run, its quit() would have reached a loop not yet running and
    // exec() would wait for ever. The optional tells the two cases apart.
    if (!result)
        loop.exec();
    EXPECT_EQ(result, true);
    EXPECT_FALSE(c().projectController().mediaCopyUnderWay());
    EXPECT_EQ(c().project().url(), QUrl::fromLocalFile(saved));
    EXPECT_EQ(c().sdi().status(), "Projeto salvo: Culto");
    EXPECT_TRUE(c().project().dirty()) << "the edit made during the copy is not in the project";
    EXPECT_NE(ProjectFile::read(saved).state->crawlText, "mudou durante a cópia");
    EXPECT_TRUE(saveProject(c(), QUrl::fromLocalFile(saved))) << "a save after the copy is taken";
    EXPECT_FALSE(c().project().dirty());
}

// Quitting while a save copies its media: the copy stops and takes its files
// away, the project file is not written, and the state file is.
TEST_F(ProjectOnController, QuittingDuringTheCopyKeepsTheStateFileAndLeavesNoProject)
{
    c().layers().setLogoPath(makeFile(freshFolder("fontes") + "/logo.png", QByteArray(12 << 20, 'L')));
    // An unsaved edit that, with the project file never written, only the state file can carry
    // over the exit.
    c().layers().setCrawlText("na saída");
    const QString saved = freshFolder("eventos") + "/Culto.tavrixel";
    bool ended = false;
    c().projectController().writeProjectWithMedia(QUrl::fromLocalFile(saved), [&](bool) { ended = true; });
    ASSERT_TRUE(c().projectController().mediaCopyUnderWay());

    // No event loop runs here, so shutdown() must itself bring the copy to its end: the checks
    // that follow it do not wait.
    c().shutdown();
    EXPECT_EQ(stateOnDisk().crawlText, "na saída");
    EXPECT_FALSE(QFileInfo::exists(saved));
    EXPECT_FALSE(QFileInfo::exists(ProjectFile::mediaFolder(saved)));
    EXPECT_EQ(c().errorMessage(), "O projeto não foi salvo: a cópia das mídias foi cancelada.");
    EXPECT_FALSE(c().projectController().mediaCopyUnderWay());
    EXPECT_FALSE(c().project().mediaCopyProgress());
    // Delivers whatever the copy had queued. Even then the callback must not run, not so much as
    // with false, since the application is past the point of acting on it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ended);
    EXPECT_TRUE(c().project().url().isEmpty());
}

TEST_F(ProjectOnController, RecentListKeepsTenNewestFirstWithoutRepeats)
{
    const QString folder = freshFolder("recentes");
    // The files do not exist: remember() takes a path without looking for it. After p0 to p11 the
    // list holds p11 down to p2, the two oldest having dropped out.
    for (int i = 0; i < 12; ++i)
        c().projectController().remember(QUrl::fromLocalFile(folder + QString("/p%1.tavrixel").arg(i)));
    c().projectController().remember(QUrl::fromLocalFile(folder + "/p5.tavrixel"));
    QStringList expected{folder + "/p5.tavrixel"};
    // p5 moves to the front and is skipped in its old place, giving p5, p11, p10, p9, p8, p7, p6,
    // p4, p3, p2: ten entries, with nothing more pushed out.
    for (int i = 11; expected.size() < 10; --i)
        if (i != 5)
            expected << folder + QString("/p%1.tavrixel").arg(i);
    EXPECT_EQ(c().project().recentProjects(), expected);
    EXPECT_EQ(QSettings().value("projetosRecentes").toStringList(), expected);
}

// A missing file, a text that is not JSON and a JSON object without the project mark each get
// their own message, and none becomes the current project. Only the missing file leaves the recent
// list, and a failed opening adds nothing to it.
TEST_F(ProjectOnController, OpenFailuresAreReported)
{
    const QString folder = freshFolder("abrir");
    const QString gone = folder + "/Sumiu.tavrixel";
    const QString text = makeFile(folder + "/Texto.tavrixel", "isto não é um projeto");
    c().projectController().remember(QUrl::fromLocalFile(gone));
    c().projectController().remember(QUrl::fromLocalFile(text));

    c().projectController().openProject(QUrl::fromLocalFile(gone), false);
    EXPECT_EQ(c().errorMessage(), "Não consegui abrir Sumiu.tavrixel: arquivo não encontrado.");
    EXPECT_EQ(c().project().recentProjects(), QStringList{text});
    EXPECT_EQ(QSettings().value("projetosRecentes").toStringList(), QStringList{text});

    c().projectController().openProject(QUrl::fromLocalFile(text), false);
    EXPECT_EQ(c().errorMessage(), "Texto.tavrixel não é um projeto válido do Tavrixel.");
    EXPECT_EQ(c().project().recentProjects(), QStringList{text});
    EXPECT_TRUE(c().project().url().isEmpty());
    const QString object = makeFile(folder + "/objeto.tavrixel", R"({"foo": 1})");
    c().projectController().openProject(QUrl::fromLocalFile(object), false);
    EXPECT_EQ(c().errorMessage(), "Não abri objeto.tavrixel: não tem a marca de projeto do Tavrixel.");
    EXPECT_TRUE(c().project().url().isEmpty());
    EXPECT_EQ(c().project().recentProjects(), QStringList{text});
}

TEST_F(ProjectOnController, MediaThatCannotBeCopiedIsNamedButTheProjectIsSaved)
{
    const QString folder = freshFolder("falha");
    c().layers().setLogoPath(makeFile(freshFolder("fontes") + "/logo.png", "x"));
    // A plain file takes the name that the media folder of Evento.tavrixel needs, so the folder
    // cannot be made and the logo cannot be copied, while the project file beside it can still be
    // written.
    makeFile(folder + "/Evento - mídias", "um arquivo no lugar da pasta");
    ASSERT_TRUE(saveProject(c(), QUrl::fromLocalFile(folder + "/Evento.tavrixel")));
    EXPECT_EQ(c().errorMessage(), "Projeto salvo, mas não consegui copiar: logo.png (pasta não encontrada).");

    c().setErrorMessage(std::nullopt);
    // The same plain file now stands where the project's own folder should be, so this time the
    // project itself fails. The url must stay with the last project that was really saved.
    EXPECT_FALSE(saveProject(c(), QUrl::fromLocalFile(folder + "/Evento - mídias/x.tavrixel")));
    EXPECT_EQ(c().errorMessage(), "Não consegui salvar o projeto \"x\": pasta não encontrada.");
    EXPECT_EQ(c().project().url(), QUrl::fromLocalFile(folder + "/Evento.tavrixel"));
}

// Separates what belongs to the room from what belongs to the show: key mode, alpha setting and
// screen stay, while url, on-air item and rundown start over.
TEST_F(ProjectOnController, NewProjectKeepsTheRoomsOutputAndForgetsTheProject)
{
    const QString saved = freshFolder("novo") + "/Velho.tavrixel";
    ASSERT_TRUE(saveProject(c(), QUrl::fromLocalFile(saved)));
    c().sdi().setKeyMode(KeyMode::internalKey);
    c().sdi().setPremultiplied(false);
    ScreenSettings screen = c().screen().settings();
    screen.width = 1280;
    screen.opaqueArt = false;
    c().screen().setSettings(screen);
    c().lowerThirds().setRundown({LowerThird{QUuid::createUuid(), "No ar", "", {}}});
    // takeLowerThird() works on the selection, so the item is selected before it is taken to air.
    c().lowerThirds().setSelection(c().lowerThirds().rundown()[0].id);
    c().lowerThirdsController().takeLowerThird();
    ASSERT_TRUE(c().lowerThirds().onAirID());
    // Without unsaved changes the discard question (a modal alert) never comes up.
    c().project().setDirty(false);

    c().projectController().newProject();
    EXPECT_TRUE(c().project().url().isEmpty());
    EXPECT_FALSE(QSettings().contains("ultimoProjeto"));
    EXPECT_EQ(c().project().recentProjects(), QStringList{saved});
    EXPECT_EQ(c().sdi().keyMode(), KeyMode::internalKey);
    EXPECT_FALSE(c().sdi().premultiplied());
    EXPECT_EQ(c().screen().settings(), screen);
    EXPECT_FALSE(c().lowerThirds().onAirID());
    // Only the sizes are compared, because each default state gives its samples new ids and the
    // items would never be equal.
    EXPECT_EQ(c().lowerThirds().rundown().size(), SavedState().rundown.size());
}

// At start the media copies a killed save left behind go, in the folders of
// the recent projects and of the last one, off the main thread; a copy that
// is still being written stays.
TEST_F(ProjectOnController, TheStartSweepsLeftOverMediaCopiesOfTheKnownProjects)
{
    const QString folder = freshFolder("sobras");
    const QString recent = folder + "/Culto.tavrixel";
    const QString last = folder + "/Jogo.tavrixel";
    const QDateTime anHourAgo = QDateTime::currentDateTime().addSecs(-3600);
    auto partial = [&](const QString &project, const QString &name, bool old) {
        const QString path = makeFile(ProjectFile::mediaFolder(project) + "/" + name, "x");
        if (old) {
            // setFileTime() needs an open file, and Append opens it without cutting its content.
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::Append));
            EXPECT_TRUE(f.setFileTime(anHourAgo, QFileDevice::FileModificationTime));
        }
        return path;
    };
    const QString killed = partial(recent, "abertura.mov.parcial", true);
    // This copy has the same ending as the two killed ones and differs in its age: its
    // modification time is left at now.
    const QString copying = partial(recent, "fundo.png.parcial", false);
    const QString lastKilled = partial(last, "gol.wav.parcial", true);
    // Only the last project gets a file of its own. Culto.tavrixel is never made, yet its media
    // folder must be swept all the same.
    makeFile(last, "{}");
    QSettings().setValue("projetosRecentes", QStringList{recent});
    QSettings().setValue("ultimoProjeto", last);

    // The fixture's own start swept too, with nothing to find.
    QList<int> sweeps;
    QObject::connect(&c().projectController(), &ProjectController::stalePartialsRemoved,
                     [&sweeps](int n) { sweeps << n; });
    c().projectController().loadProjectPrefs();
    // The sweep reports by signal when it is done, so the test turns the event loop until then.
    // Its count covers both folders, one file from each, and contains() lets a late report of the
    // start's own sweep pass by.
    ASSERT_TRUE(processEventsUntil([&] { return sweeps.contains(2); })) << sweeps.size();
    EXPECT_FALSE(QFile::exists(killed));
    EXPECT_FALSE(QFile::exists(lastKilled));
    EXPECT_TRUE(QFile::exists(copying)) << "a copy under way is left alone";
}

} // namespace
