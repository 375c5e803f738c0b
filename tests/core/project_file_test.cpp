/*
 * Exercises saving a show as a project file with its media beside it, and opening it again, on
 * real files in fresh test folders. A save copies the media that the state refers to into a folder
 * named after the project and stores those paths with an "@midia/" prefix; reading turns the
 * prefix back into the folder's present place. Tests that need no progress call ProjectSave::run
 * directly, while those about progress and cancelling go through saved, which needs the event loop
 * of the calling thread. The raw JSON is looked at with onDisk, the resolved state with
 * ProjectFile::read.
 */
#include <gtest/gtest.h>

#include "core/show/ProjectFile.h"
#include "core/show/ProjectSave.h"
#include "support/MegabyteShow.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <optional>

using tvx::ProjectFile;
using tvx::ProjectSave;
using tvx::SavedState;

namespace {

// Creates missing parent folders and replaces an existing file. The path is returned so that a
// call can stand inside a JSON literal or another call.
QString makeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Gives the document as stored, with "@midia/" paths still unresolved, which ProjectFile::read
// would hide. Text that is not JSON comes back as an empty object.
QJsonObject onDisk(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Sorted by name so that it can be compared with a literal list. A missing folder gives an empty
// list, so an empty result does not prove that the folder exists.
QStringList mediaFiles(const QString &project)
{
    return QDir(ProjectFile::mediaFolder(project)).entryList(QDir::Files, QDir::Name);
}

using OnProgress = std::function<void(ProjectSave &, const ProjectFile::Progress &)>;

// A save run as the controller runs it: the copy on its worker, its reports
// and its end through this thread's event loop.
ProjectFile::Written saved(const SavedState &state, const QString &project, const OnProgress &onProgress = {})
{
    // Lives on this stack frame, as do the variables that the callbacks capture by reference, so
    // the function must not return before the end has been reported.
    ProjectSave save(state, project);
    std::optional<ProjectFile::Written> written;
    QEventLoop loop;
    save.start(
        [&](const ProjectFile::Progress &p) {
            // The default argument is an empty std::function, and calling that would throw.
            if (onProgress)
                onProgress(save, p);
        },
        [&](const ProjectFile::Written &w) {
            // Stored before quit(), because the return below reads it as soon as the loop ends.
            written = w;
            loop.quit();
        });
    // Reports are delivered while this runs, so a caller's onProgress may call cancel() on the
    // save in the middle of the copy.
    loop.exec();
    return *written;
}

} // namespace

TEST(ProjectFile, SavedWithMediaMovedAndOpenedResolvesMediaPaths)
{
    const QString src = tvx::test::freshFolder("fontes");
    const QString logo = makeFile(src + "/logo.png", "logo");
    const QString crest = makeFile(src + "/escudo.png", "escudo");
    const QString clip = makeFile(src + "/abertura.mp4", "video");
    const QString sponsor = makeFile(src + "/patrocinio.png", "marca");
    const QString missing = src + "/sumiu.png";

    // Built from a document, so the test does not depend on which sections
    // have records of their own yet.
    QJsonObject document = SavedState().toJson();
    document["logoPath"] = logo;
    // QJsonArray and QJsonObject are values: the style is taken out, changed and put back at each
    // level, or the document would keep the old one. It shares the logo with the show, to see that
    // one source gives one copy.
    QJsonArray styles = document["styles"].toArray();
    QJsonObject style = styles[1].toObject();
    style["logoPath"] = logo;
    styles[1] = style;
    document["styles"] = styles;
    document["match"] = QJsonObject{{"home", QJsonObject{{"crestPath", crest}, {"name", "Casa"}}}};
    // An empty path and a path to a missing file sit beside real ones, since both must pass
    // through the save unchanged.
    document["media"] = QJsonObject{{"playlist", QJsonArray{QJsonObject{{"path", clip}}, QJsonObject{{"path", ""}}}},
                                    {"sponsors", QJsonArray{sponsor, "", missing}}};
    document["church"] = QJsonObject{{"holyrics", QJsonObject{{"token", "segredo"}, {"port", 8091}}},
                                     {"announcements", QJsonArray{QJsonObject{{"imagePath", missing}}}}};
    document["linkedSheetPath"] = src + "/roteiro.xlsx";
    const SavedState state = SavedState::fromJson(document);

    const QString first = tvx::test::freshFolder("eventos") + "/Culto de domingo.tavrixel";
    const auto written = saved(state, first);
    ASSERT_TRUE(written.ok) << written.error.toStdString();
    // The missing files do not count as failed copies; the list is for media that exist but could
    // not be copied.
    EXPECT_TRUE(written.failed.isEmpty());

    const QJsonObject saved = onDisk(first);
    EXPECT_EQ(saved.value("logoPath").toString(), "@midia/logo.png");
    // The token is blanked in the project file while the port beside it is kept, so a project
    // handed on does not carry the token.
    EXPECT_EQ(saved.value("church").toObject().value("holyrics").toObject().value("token").toString(), "");
    EXPECT_EQ(saved.value("church").toObject().value("holyrics").toObject().value("port").toInt(), 8091);
    EXPECT_EQ(saved.value("media").toObject().value("sponsors").toArray(),
              (QJsonArray{"@midia/patrocinio.png", "", missing}));
    // The linked sheet is not treated as media: it keeps its full path and is not copied.
    EXPECT_EQ(saved.value("linkedSheetPath").toString(), src + "/roteiro.xlsx");
    // Four files for five references, as the show and its style share logo.png.
    EXPECT_EQ(mediaFiles(first), (QStringList{"abertura.mp4", "escudo.png", "logo.png", "patrocinio.png"}));
    // Pretty-printed with sorted keys.
    QFile text(first);
    text.open(QIODevice::ReadOnly);
    const QByteArray bytes = text.readAll();
    EXPECT_TRUE(bytes.startsWith("{\n    \"autoAdvance\""));

    // Move the project and its media folder somewhere else, then open it.
    const QString moved = tvx::test::freshFolder("outro-computador") + "/Culto de domingo.tavrixel";
    ASSERT_TRUE(QFile::rename(first, moved));
    ASSERT_TRUE(QDir().rename(ProjectFile::mediaFolder(first), ProjectFile::mediaFolder(moved)));
    // With the sources gone, an opened path can exist only if it points at the moved copies.
    ASSERT_TRUE(QDir(src).removeRecursively());

    const auto opened = ProjectFile::read(moved);
    ASSERT_EQ(opened.error, ProjectFile::OpenError::none);
    // Spelled out instead of asking mediaFolder, so the folder's name on disk is pinned as well.
    const QString folder = QFileInfo(moved).absolutePath() + "/Culto de domingo - mídias";
    const QJsonObject back = opened.state->toJson();
    EXPECT_EQ(opened.state->logoPath, folder + "/logo.png");
    EXPECT_EQ(opened.state->styles[1].logoPath, folder + "/logo.png");
    EXPECT_TRUE(QFileInfo::exists(*opened.state->logoPath));
    EXPECT_EQ(back["match"].toObject()["home"].toObject()["crestPath"].toString(), folder + "/escudo.png");
    EXPECT_EQ(back["media"].toObject()["playlist"].toArray()[0].toObject()["path"].toString(), folder + "/abertura.mp4");
    EXPECT_EQ(back["media"].toObject()["playlist"].toArray()[1].toObject()["path"].toString(), "");
    // A path to a file that was already missing stays as it was.
    EXPECT_EQ(back["church"].toObject()["announcements"].toArray()[0].toObject()["imagePath"].toString(),
              missing);
}

TEST(ProjectFile, SameNameDifferentContentsGetsANewNameSameContentsIsReused)
{
    // Equal names and equal sizes leave only the contents to tell a from b, so a comparison by
    // size would wrongly merge them.
    const QString a = makeFile(tvx::test::freshFolder("a") + "/foto.png", "AAAA");
    const QString b = makeFile(tvx::test::freshFolder("b") + "/foto.png", "BBBB"); // same size
    const QString c = makeFile(tvx::test::freshFolder("c") + "/foto.png", "AAAA"); // same contents as a
    const QString project = tvx::test::freshFolder("p") + "/Evento.tavrixel";

    QJsonObject document = SavedState().toJson();
    document["media"] = QJsonObject{{"sponsors", QJsonArray{a, b, c}}};
    const SavedState state = SavedState::fromJson(document);
    ASSERT_TRUE(ProjectSave(state, project).run().ok);
    // The second content under a taken name gets " 2" before the extension, while c finds the
    // bytes of a already stored and refers to that copy.
    EXPECT_EQ(onDisk(project).value("media").toObject().value("sponsors").toArray(),
              (QJsonArray{"@midia/foto.png", "@midia/foto 2.png", "@midia/foto.png"}));
    EXPECT_EQ(mediaFiles(project), (QStringList{"foto 2.png", "foto.png"}));

    // Saving again copies nothing: every destination is the same file.
    const QDateTime before = QFileInfo(ProjectFile::mediaFolder(project) + "/foto 2.png").lastModified();
    // Lets the clock move on, so that a rewritten file would show a different modification time.
    QThread::msleep(20);
    ASSERT_TRUE(ProjectSave(state, project).run().ok);
    EXPECT_EQ(mediaFiles(project), (QStringList{"foto 2.png", "foto.png"}));
    EXPECT_EQ(QFileInfo(ProjectFile::mediaFolder(project) + "/foto 2.png").lastModified(), before);

    // A file already in the media folder is referred to, not copied.
    SavedState inside;
    // A path inside the project's own media folder only has to be turned into its "@midia/" form;
    // a copy would add a third file.
    inside.logoPath = ProjectFile::mediaFolder(project) + "/foto 2.png";
    ASSERT_TRUE(ProjectSave(inside, project).run().ok);
    EXPECT_EQ(onDisk(project).value("logoPath").toString(), "@midia/foto 2.png");
    EXPECT_EQ(mediaFiles(project).size(), 2);
}

TEST(ProjectFile, FailuresAreReported)
{
    const QString folder = tvx::test::freshFolder("falhas");
    const QString logo = makeFile(folder + "/logo.png", "x");
    // A plain file where the media folder should go: nothing can be copied.
    makeFile(folder + "/Evento - mídias", "no caminho");
    SavedState state;
    state.logoPath = logo;
    const auto written = ProjectSave(state, folder + "/Evento.tavrixel").run();
    // Media that cannot be copied do not stop the save: the project is written, the file is listed
    // with its reason, and its path stays the original one so that it still works on this
    // computer.
    EXPECT_TRUE(written.ok);
    EXPECT_EQ(written.failed, QStringList{"logo.png (pasta não encontrada)"});
    EXPECT_EQ(onDisk(folder + "/Evento.tavrixel").value("logoPath").toString(), logo);

    // Here the parent of the project file is itself a plain file, so the project cannot be written
    // and the save as a whole fails.
    const auto refused = ProjectSave(SavedState(), folder + "/Evento - mídias/x.tavrixel").run();
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "Não consegui salvar o projeto \"x\": pasta não encontrada.");

    // A file that cannot be read and one that holds no JSON are told apart, as unreadable and
    // invalid.
    EXPECT_EQ(ProjectFile::read(folder + "/nao-existe.tavrixel").error, ProjectFile::OpenError::unreadable);
    EXPECT_EQ(ProjectFile::read(makeFile(folder + "/texto.tavrixel", "não é json")).error,
              ProjectFile::OpenError::invalid);
}

// A project names its format and version; files saved before the mark open
// still; any other JSON is refused with a reason and never written over.
TEST(ProjectFile, OnlyMarkedProjectsAndEarlierSavesOpen)
{
    const QString folder = tvx::test::freshFolder("marca");
    const QString project = folder + "/Culto.tavrixel";
    ASSERT_TRUE(ProjectSave(SavedState(), project).run().ok);
    EXPECT_EQ(onDisk(project).value("format").toString(), "br.com.tavrixel.projeto");
    EXPECT_EQ(onDisk(project).value("formatVersion").toInt(), 1);

    // Both variants start from a genuine project and change one key, so the refusal can come only
    // from that key.
    QJsonObject newer = onDisk(project);
    newer.insert("formatVersion", 2);
    QJsonObject otherFormat = onDisk(project);
    otherFormat.insert("format", "outro.programa");
    const struct {
        const char *name;
        QByteArray bytes;
        QString why;  // empty: opens
    } cases[] = {
        {"objeto", R"({"foo": 1})", "não tem a marca de projeto do Tavrixel"},
        {"vazio", "{}", "não tem a marca de projeto do Tavrixel"},
        {"outro", QJsonDocument(otherFormat).toJson(), "não tem a marca de projeto do Tavrixel"},
        {"novo", QJsonDocument(newer).toJson(), "foi salvo por uma versão mais nova do Tavrixel (formato 2)"},
        {"marcado", QJsonDocument(onDisk(project)).toJson(), ""},
        {"anterior", SavedState().encodePretty(), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = makeFile(folder + "/" + c.name + ".tavrixel", c.bytes);
        const ProjectFile::Opened opened = ProjectFile::read(path);
        EXPECT_EQ(opened.why, c.why);
        EXPECT_EQ(opened.state.has_value(), c.why.isEmpty());
        // A newer format gives the same error code as foreign JSON; only the text in why tells
        // them apart.
        EXPECT_EQ(opened.error, c.why.isEmpty() ? ProjectFile::OpenError::none : ProjectFile::OpenError::notAProject);

        // Saving over a file follows the same rule as opening it: what cannot be opened as a
        // project is not replaced.
        const ProjectFile::Written written = ProjectSave(SavedState(), path).run();
        EXPECT_EQ(written.ok, c.why.isEmpty());
        if (!c.why.isEmpty()) {
            EXPECT_EQ(written.error, QString("Não salvei o projeto \"%1\": o arquivo que já existe %2.").arg(c.name, c.why));
            QFile kept(path);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            // Compared byte for byte, so even a rewrite with equal JSON content would fail.
            EXPECT_EQ(kept.readAll(), c.bytes);
        }
    }
    const QString text = makeFile(folder + "/notas.tavrixel", "não é json");
    EXPECT_FALSE(ProjectSave(SavedState(), text).run().ok);
    // The refusal must leave no trace beside the file either, not even an empty media folder.
    EXPECT_FALSE(QFileInfo::exists(ProjectFile::mediaFolder(text)));
}

TEST(ProjectFile, LargeMediaCopiesOnAWorkerWithProgressWhileTheWindowKeepsRunning)
{
    // 48 << 20 is 50,331,648 bytes, enough for the copy to take a while and give the timer a
    // chance to fire.
    const QString video = makeFile(tvx::test::freshFolder("grande") + "/show.mov", QByteArray(48 << 20, 'v'));
    QJsonObject document = SavedState().toJson();
    document["media"] = QJsonObject{{"playlist", QJsonArray{QJsonObject{{"path", video}}}}};
    const SavedState state = SavedState::fromJson(document);

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A zero interval fires whenever the event loop is otherwise idle, so a copy that blocked this
    // thread would leave ticks at 0.
    timer.start(0);
    std::vector<ProjectFile::Progress> reports;
    const QString project = tvx::test::freshFolder("p") + "/Show.tavrixel";
    ASSERT_TRUE(saved(state, project, [&](ProjectSave &, const ProjectFile::Progress &p) { reports.push_back(p); }).ok);
    timer.stop();

    EXPECT_GT(ticks, 0);  // the main thread's timers ran during the copy
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().done, 48 << 20);
    EXPECT_EQ(reports.back().total, 48 << 20);
    EXPECT_EQ(reports.front().file, "show.mov");
    // Equal neighbours pass, so the progress may repeat a value but must never go back.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end(),
                               [](const auto &x, const auto &y) { return x.done < y.done; }));
    EXPECT_EQ(QFileInfo(ProjectFile::mediaFolder(project) + "/show.mov").size(), 48 << 20);
}

TEST(ProjectFile, ACopyCancelledMidwayLeavesNothingBehind)
{
    const QString folder = tvx::test::freshFolder("corte");
    const QString video = makeFile(folder + "/show.mov", QByteArray(9 << 20, 'v'));
    std::atomic<bool> cancel{false};
    qint64 copied = 0;
    const ProjectFile::Copied result = ProjectFile::copyMedia(
        video, folder + "/copia.mov",
        [&](qint64 n) {
            copied += n;
            // Set from the first chunk's report, so the copy has to notice it before the next
            // chunks; copied must then end above 0 and below the 9 MiB of the file.
            cancel = true;
        },
        &cancel);
    EXPECT_FALSE(result.ok);
    // An empty reason marks a cancelled copy, as against one that failed and has something to
    // tell.
    EXPECT_TRUE(result.why.isEmpty());
    EXPECT_GT(copied, 0);
    EXPECT_LT(copied, 9 << 20);
    // Neither the target nor a partial file may remain.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"show.mov"});
}

// Cancelling at any moment of the copy keeps the project as it was on disk:
// its file, and its media folder without this save's copies.
TEST(ProjectFile, ACancelledSaveKeepsThePreviousProject)
{
    const QString folder = tvx::test::freshFolder("cancelar");
    const QString project = makeFile(folder + "/Show.tavrixel", "o projeto anterior");
    makeFile(ProjectFile::mediaFolder(project) + "/antigo.png", "a");
    const QString sources = tvx::test::freshFolder("fontes");
    QJsonObject document = SavedState().toJson();
    document["logoPath"] = makeFile(sources + "/logo.png", "l");
    document["media"] = QJsonObject{{"playlist", QJsonArray{QJsonObject{{"path", makeFile(sources + "/show.mov", QByteArray(12 << 20, 'v'))}}}}};
    const SavedState state = SavedState::fromJson(document);

    // Each pass cancels at a later report, so the 12 MiB video must yield at least three;
    // otherwise the last pass would run to its end and not be cancelled.
    for (int cancelAt : {1, 2, 3}) {
        int reports = 0;
        const auto written = saved(state, project, [&](ProjectSave &save, const ProjectFile::Progress &) {
            if (++reports == cancelAt)
                save.cancel();
        });
        EXPECT_FALSE(written.ok);
        EXPECT_TRUE(written.cancelled);
        EXPECT_EQ(written.error, "O projeto não foi salvo: a cópia das mídias foi cancelada.");
        QFile file(project);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "o projeto anterior");
        // The tiny logo.png may be copied in full before the cancel arrives, and it must go too,
        // while the file from before this save stays.
        EXPECT_EQ(mediaFiles(project), QStringList{"antigo.png"}) << cancelAt;
    }

    // A new project's media folder goes again with the save.
    const QString fresh = folder + "/Novo.tavrixel";
    ProjectSave cancelled(state, fresh);
    // A cancel before the start is remembered, so run() ends as cancelled without creating the
    // project.
    cancelled.cancel();
    EXPECT_TRUE(cancelled.run().cancelled);
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_FALSE(QFileInfo::exists(ProjectFile::mediaFolder(fresh)));
}

TEST(ProjectFile, ProjectExtensionIsAddedOnlyWhenMissing)
{
    // The extension is matched without regard to case and kept as typed. Another extension counts
    // as part of the name, so ".JSON" stays and ".tavrixel" follows it.
    EXPECT_EQ(ProjectFile::withProjectExtension("/x/Evento.TaVrIxEl"), "/x/Evento.TaVrIxEl");
    EXPECT_EQ(ProjectFile::withProjectExtension("/x/Evento.JSON"), "/x/Evento.JSON.tavrixel");
    EXPECT_EQ(ProjectFile::withProjectExtension("/x/Evento"), "/x/Evento.tavrixel");
    // Only the last suffix is cut off, so dots within the name survive.
    EXPECT_EQ(ProjectFile::projectName("/x/Culto.v2.tavrixel"), "Culto.v2");
    EXPECT_EQ(ProjectFile::mediaFolder("/x/Culto.tavrixel"), "/x/Culto - mídias");
}

// A save killed during its media copy left "<file>.parcial" files; the next
// start removes them from the projects it knows, but never a copy still
// being written, nor anything else in the folder.
TEST(ProjectFile, StalePartialCopiesOfKnownProjectsAreRemoved)
{
    const QString folder = tvx::test::freshFolder(QStringLiteral("parciais"));
    const QString project = folder + "/culto.tavrixel";
    const QString other = folder + "/jogo.tavrixel";
    const QString media = ProjectFile::mediaFolder(project);
    const QString otherMedia = ProjectFile::mediaFolder(other);
    ASSERT_TRUE(QDir().mkpath(media));
    ASSERT_TRUE(QDir().mkpath(otherMedia));
    const QDateTime anHourAgo = QDateTime::currentDateTime().addSecs(-3600);
    auto make = [&](const QString &path, bool old) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush(); // written before the date is set, not at close
        if (old)
            EXPECT_TRUE(f.setFileTime(anHourAgo, QFileDevice::FileModificationTime));
    };
    make(media + "/abertura.mov.parcial", true);
    make(media + "/fundo.png.parcial", true);
    // Its fresh date stands for a copy still in progress: age, not the name alone, decides what is
    // removed.
    make(media + "/copiando.mov.parcial", false);
    make(media + "/abertura.mov", true);
    make(folder + "/solto.mov.parcial", true);
    make(otherMedia + "/gol.wav.parcial", true);

    // The repeated project must not be counted twice, and one without a media folder adds nothing:
    // the two old partials in media give 2.
    EXPECT_EQ(ProjectFile::removeStalePartials({project, project, folder + "/sumiu.tavrixel"}), 2);
    EXPECT_EQ(QDir(media).entryList(QDir::Files, QDir::Name),
              (QStringList{"abertura.mov", "copiando.mov.parcial"}));
    EXPECT_TRUE(QFile::exists(folder + "/solto.mov.parcial")) << "only inside a media folder";
    EXPECT_TRUE(QFile::exists(otherMedia + "/gol.wav.parcial")) << "only of the projects named";
    EXPECT_EQ(ProjectFile::removeStalePartials({other}), 1);
}

// A project whose texts are megabytes opens whole, with a media path long
// enough to be lifted out of the document still pointed at the media folder.
TEST(ProjectFile, MegabyteTextsAndALongMediaPathOpenWhole)
{
    const QString folder = tvx::test::freshFolder("megabytes");
    const QString project = folder + "/Longo.tavrixel";
    SavedState state;
    tvx::test::fillWithMegabytes(state);
    // The name exists only as text, since no such file is made; opening resolves the prefix
    // without needing the file.
    const QString longName = QString(70000, u'm') + ".png";
    QJsonObject document = ProjectFile::projectDocument(state);
    document.insert("logoPath", ProjectFile::mediaPrefix + longName);
    makeFile(project, QJsonDocument(document).toJson(QJsonDocument::Compact));

    const ProjectFile::Opened opened = ProjectFile::read(project);
    ASSERT_TRUE(opened.state);
    EXPECT_EQ(opened.state->logoPath, ProjectFile::mediaFolder(project) + "/" + longName);
    EXPECT_EQ(opened.state->rundown, state.rundown);
    EXPECT_EQ(opened.state->crawlText, state.crawlText);
    EXPECT_EQ(opened.state->match, state.match);
    EXPECT_EQ(opened.state->church, state.church);
    // Removes the megabytes at once instead of leaving them in the test folder.
    QDir(folder).removeRecursively();
}
