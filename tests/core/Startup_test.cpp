// Start-up and shut-down of the controller.
#include "AppControllerTestAccess.h"
#include "../devices/SimulatedDeckLinkSupport.h"
#include "controller/StreamController.h"
#include "ControllerFixture.h"

#include "controller/ControlController.h"
#include "controller/StartupShow.h"
#include "media/MediaSettings.h"
#include "graphics/renderer/Renderer.h"
#include "streaming/StreamKeys.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

using namespace tvx;
using namespace tvx::test;

namespace {

const QString kDefaultCrawl = QStringLiteral("Bem-vindos à nossa transmissão • Acompanhe também pelas redes sociais");

QStringList asideCopies(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("estado.json.ilegivel-*")}, QDir::Files);
}

TEST(Startup, WithoutStateFileShowsTheDefaultShowUnchanged)
{
    ControllerFixture f;
    AppController &c = f.start();
    EXPECT_EQ(c.lowerThirds().rundown().size(), 3u);
    EXPECT_EQ(c.layers().crawlText(), kDefaultCrawl);
    EXPECT_EQ(c.layers().crawlSpeed(), 140);
    EXPECT_EQ(c.lowerThirds().styles().size(), 5u);
    EXPECT_EQ(c.lowerThirds().selection(), c.lowerThirds().rundown().front().id);
    EXPECT_EQ(c.lowerThirds().editingStyleID(), c.lowerThirds().styles().front().id);
    EXPECT_FALSE(c.project().dirty());
    EXPECT_FALSE(AppControllerTestAccess::loading(c));
    EXPECT_FALSE(c.errorMessage().has_value());
    // The start-up apply asks for no save of its own.
    f.advance(3);
    EXPECT_EQ(f.writes(), 0);
}

TEST(Startup, RestoresTheSavedShowAndPushesItOnAir)
{
    ControllerFixture f;
    SavedState saved;
    saved.crawlText = QStringLiteral("Letreiro salvo");
    saved.crawlSpeed = 90;
    saved.premultiplied = false;
    saved.lastDeviceName = QStringLiteral("DeckLink Mini Monitor");
    saved.lastModeID = 0x48703330;
    f.writeStateFile(saved.encodeCompact());
    AppController &c = f.start();
    EXPECT_EQ(c.layers().crawlText(), QStringLiteral("Letreiro salvo"));
    EXPECT_EQ(c.lowerThirds().rundown(), saved.rundown);
    const GraphicsState onAir = c.renderer()->snapshot();
    EXPECT_EQ(onAir.crawlText, QStringLiteral("Letreiro salvo"));
    EXPECT_EQ(onAir.crawlSpeed, 90);
    EXPECT_FALSE(onAir.premultipliedOutput);
    EXPECT_FALSE(c.project().dirty());
    EXPECT_TRUE(asideCopies(f.folder).isEmpty());
    EXPECT_FALSE(c.errorMessage().has_value()) << "a clean file corrects nothing";
    // The show just read is not written back: the file stays as it was.
    f.advance(3);
    EXPECT_EQ(f.writes(), 0);
    QFile file(f.statePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == saved.encodeCompact());
}

// The device listing at start chooses the stored device again and asks for
// a save: a show it left as read is not written back; one whose stored mode
// the device does not offer is.
TEST(Startup, TheStartsListingsWriteTheShowOnlyWhenTheyChangedIt)
{
    const SimulatedDeckLink deckLink;
    for (const quint32 mode : {0x48703330u /* Hp30, offered */, 0x346b3630u /* 4k60, not offered */}) {
        ControllerFixture f;
        SavedState saved;
        saved.lastDeviceName = QStringLiteral("DeckLink Duo (simulado)");
        saved.lastModeID = mode;
        saved.media = MediaSettings().toJson();  // as the program writes it
        f.writeStateFile(saved.encodeCompact());
        AppController &c = f.start();
        ASSERT_EQ(c.sdi().devices().size(), 2u);
        f.advance(3);
        QFile file(f.statePath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray now = file.readAll();
        const bool unchanged = now == saved.encodeCompact();
        if (mode == 0x48703330u) {
            EXPECT_EQ(f.writes(), 0);
            EXPECT_TRUE(unchanged);
        } else {
            EXPECT_EQ(f.writes(), 1);
            EXPECT_FALSE(unchanged);
        }
        EXPECT_FALSE(c.project().dirty());
    }
}

// A readable file with values the tolerant reading had to change: the show
// starts with the corrections and the operator reads them in one message.
TEST(Startup, CorrectedValuesOfTheStateFileAreListedOnceInOneMessage)
{
    ControllerFixture f;
    QJsonObject state = QJsonDocument::fromJson(SavedState{}.encodeCompact()).object();
    state["crawlSpeed"] = "muito";
    QJsonArray rundown = state["rundown"].toArray();
    rundown.append(42);
    state["rundown"] = rundown;
    QJsonObject match = state["match"].toObject();
    QJsonObject theme = match["theme"].toObject();
    theme["bannerSeconds"] = 1e9;
    match["theme"] = theme;
    state["match"] = match;
    f.writeStateFile(QJsonDocument(state).toJson());
    AppController &c = f.start();

    EXPECT_EQ(c.layers().crawlSpeed(), 140);
    EXPECT_EQ(c.football().match().theme.bannerSeconds, 86400);
    EXPECT_EQ(c.lowerThirds().rundown().size(), 3u);
    ASSERT_TRUE(c.errorMessage().has_value());
    const QString told = *c.errorMessage();
    EXPECT_EQ(told.count(QStringLiteral("Alguns valores do arquivo de estado")), 1);
    for (const char *part : {"crawlSpeed: não é um número; mantido o valor padrão", "rundown[3]: elemento descartado",
                             "bannerSeconds: fora do intervalo (1.000.000.000); ajustado para 86.400"})
        EXPECT_TRUE(told.contains(QString::fromUtf8(part))) << part << "\n" << told.toStdString();
    EXPECT_TRUE(asideCopies(f.folder).isEmpty());
}

// Every unit the reading filled in, dropped, reset or clamped is named on one
// line of its own, with numbers written the Brazilian way and the desk's own
// limits. Rows whose stored form always holds every key are damaged when one
// is missing; a key an older file never had stays silent.
TEST(Startup, EveryRepairIsReportedOnceOnItsOwnLine)
{
    ControllerFixture f;
    QJsonObject state = QJsonDocument::fromJson(SavedState{}.encodeCompact()).object();
    QJsonObject match = state["match"].toObject();
    QJsonArray stats = match["stats"].toArray();
    ASSERT_FALSE(stats[1].toObject()["isPercent"].toBool());
    QJsonObject noEnabled = stats[1].toObject();
    noEnabled.remove("enabled");
    noEnabled["home"] = "muitos";  // a second problem of the same row
    stats[1] = noEnabled;
    QJsonObject noID = stats[2].toObject();
    noID.remove("id");
    noID["away"] = -5;
    stats[2] = noID;
    match["stats"] = stats;
    QJsonArray officials = match["officials"].toArray();
    QJsonObject noName = officials[0].toObject();
    noName.remove("name");
    officials[0] = noName;
    match["officials"] = officials;
    QJsonObject home = match["home"].toObject();
    home["secondary"] = QJsonObject{{"r", 1}, {"g", 1}, {"b", 1}};
    home.remove("coach");  // an older file's team: silent
    match["home"] = home;
    QJsonObject theme = match["theme"].toObject();
    theme["bannerSeconds"] = 9.3e18;
    match["theme"] = theme;
    QJsonArray events{QJsonObject{{"kind", "goal"}, {"side", "home"}}, QJsonObject{{"kind", "goal"}}};
    match["events"] = events;
    state["match"] = match;
    f.writeStateFile(QJsonDocument(state).toJson());
    AppController &c = f.start();

    EXPECT_EQ(c.football().match().stats[2].away, 0) << "the desk counts nothing below zero";
    EXPECT_EQ(c.football().match().events.size(), 1u);
    ASSERT_TRUE(c.errorMessage().has_value());
    const QString told = *c.errorMessage();
    for (const char *part : {"match.stats[1]: faltava \"enabled\"; usado o valor padrão (home: não é um número",
                             "match.stats[2]: faltava \"id\"; usado o valor padrão (away: fora do intervalo (-5); "
                             "ajustado para 0)",
                             "match.officials[0]: faltava \"name\"; usado o valor padrão",
                             "match.home.secondary: cor sem o componente \"a\" válido",
                             "match.events[1]: falta \"side\"",
                             "bannerSeconds: fora do intervalo (9,30 × 10¹⁸); ajustado para 86.400"})
        EXPECT_TRUE(told.contains(QString::fromUtf8(part))) << part << "\n" << told.toStdString();
    for (const char *unit : {"match.stats[1]", "match.stats[2]", "match.home.secondary", "match.events[1]"})
        EXPECT_EQ(told.count(QString::fromUtf8(unit)), 1) << unit << "\n" << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("coach"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("e+"))) << told.toStdString();
}

// Start-up messages add up in one alert: the state file's repairs stay when
// a missing picture is reported after them.
TEST(Startup, RepairsAndAMissingPictureAddUpInOrder)
{
    ControllerFixture f;
    QJsonObject state = QJsonDocument::fromJson(SavedState{}.encodeCompact()).object();
    state["match"] = "placar 2x1";
    state["logoPath"] = f.folder + "/logo-apagado.png";
    f.writeStateFile(QJsonDocument(state).toJson());
    AppController &c = f.start();
    EXPECT_EQ(c.football().match().homeScore, 0);
    c.renderer()->image(f.folder + "/logo-apagado.png");  // as a draw of the logo asks for it

    ASSERT_TRUE(test::processEventsUntil(
        [&c] { return c.errorMessage() && c.errorMessage()->contains(QStringLiteral("logo-apagado.png")); }));
    const QString told = *c.errorMessage();
    const qsizetype repairs = told.indexOf(QStringLiteral("match: não é um objeto"));
    ASSERT_GE(repairs, 0) << told.toStdString();
    EXPECT_LT(repairs, told.indexOf(QStringLiteral("logo-apagado.png"))) << told.toStdString();
}

// An unreadable state file is kept as a dated copy, the operator is told and
// the default show starts; the next save writes a fresh file beside the copy.
TEST(Startup, UnreadableStateFileIsKeptAsideAndReported)
{
    for (const QByteArray &bad : {QByteArray("{\"rundown\": [ corrupt"), QByteArray("[1, 2, 3]"), QByteArray("\xff\xfe\x00")}) {
        SCOPED_TRACE(bad.toStdString());
        ControllerFixture f;
        f.writeStateFile(bad);
        AppController &c = f.start();

        ASSERT_TRUE(c.errorMessage().has_value());
        EXPECT_TRUE(c.errorMessage()->contains(QStringLiteral("foi guardado como"))) << c.errorMessage()->toStdString();
        const QStringList copies = asideCopies(f.folder);
        ASSERT_EQ(copies.size(), 1);
        QFile copy(f.folder + "/" + copies.front());
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), bad);
        EXPECT_EQ(c.layers().crawlText(), kDefaultCrawl);
        EXPECT_EQ(c.lowerThirds().rundown().size(), 3u);

        c.layers().setCrawlText(QStringLiteral("novo"));
        f.advance(0.6);
        EXPECT_EQ(f.stateOnDisk().crawlText, QStringLiteral("novo"));
        EXPECT_EQ(asideCopies(f.folder), copies);
        copy.seek(0);
        EXPECT_EQ(copy.readAll(), bad);
    }
}

// The show read ahead while the toolkit starts is judged as a read at start:
// a good file is restored, a broken one kept aside and told, and what was
// read ahead from another file is not taken.
TEST(Startup, AShowReadAheadIsJudgedAsAReadAtStart)
{
    SavedState saved;
    saved.crawlText = QStringLiteral("Letreiro lido antes");
    SavedState other;
    other.crawlText = QStringLiteral("Letreiro de outro arquivo");
    const QByteArray bad("{\"rundown\": [ corrupt");
    struct Case {
        const char *name;
        QByteArray file;
        QByteArray elsewhere;  // empty: the state file itself is read ahead
        QString crawl;
        bool keptAside;
    };
    for (const Case &k : {Case{"bom", saved.encodeCompact(), {}, saved.crawlText, false},
                          Case{"ilegível", bad, {}, kDefaultCrawl, true},
                          Case{"outro arquivo", saved.encodeCompact(), other.encodeCompact(), saved.crawlText, false}}) {
        SCOPED_TRACE(k.name);
        ControllerFixture f;
        f.writeStateFile(k.file);
        QString ahead = f.statePath;
        if (!k.elsewhere.isEmpty()) {
            ahead = f.folder + QStringLiteral("/outro.json");
            QFile file(ahead);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(k.elsewhere);
        }
        StartupShow::begin(ahead);
        AppController &c = f.start();

        EXPECT_EQ(c.layers().crawlText(), k.crawl);
        EXPECT_EQ(asideCopies(f.folder).size(), k.keptAside ? 1 : 0);
        EXPECT_EQ(c.errorMessage().value_or(QString()).contains(QStringLiteral("foi guardado como")), k.keptAside);
    }
}

// A stream-key file that is not an object is set aside and the operator is
// told, as for the state file.
TEST(Startup, StreamKeysComeFromTheKeyFile)
{
    struct Case {
        QByteArray file;
        int keys;
        bool told;
    };
    for (const Case &k : {Case{"{\"A\":\"k1\",\"B\":\"k2\"}", 2, false}, Case{"{\"A\":\"k1\",\"B\":5}", 1, false},
                          Case{"[\"k\"]", 0, true}, Case{"nada", 0, true}}) {
        SCOPED_TRACE(k.file.toStdString());
        const QString keysPath = StreamKeys::url();
        QFile file(keysPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(k.file);
        file.close();
        ControllerFixture f;
        AppController &c = f.start();
        EXPECT_EQ(AppControllerTestAccess::streamKeys(c).size(), k.keys);
        EXPECT_EQ(c.errorMessage().has_value(), k.told);
        QFile::remove(keysPath);
    }
}

TEST(Startup, RemoteControlStartsAFewTenthsLaterOnItsPort)
{
    QSettings().setValue(QStringLiteral("control.port"), 80);
    ControllerFixture f;
    AppController &c = f.start();
    EXPECT_EQ(c.control().status(), QStringLiteral("Abrindo…"));
    EXPECT_FALSE(calltrace::take().contains(QStringLiteral("controlServer.start 1024")));
    f.advance(0.3);
    EXPECT_TRUE(calltrace::take().contains(QStringLiteral("controlServer.start 1024"))) << "port kept within 1024-65535";
    QSettings().setValue(QStringLiteral("control.enabled"), false);
    c.controlController().restartControl();
    EXPECT_EQ(c.control().status(), QStringLiteral("Desligado"));
    f.advance(1);
    EXPECT_FALSE(calltrace::take().join(',').contains(QStringLiteral("controlServer.start")));
    QSettings().remove(QStringLiteral("control.enabled"));
    QSettings().remove(QStringLiteral("control.port"));
}

TEST(Startup, StreamEngineIsBuiltOnceDuringStartUp)
{
    ControllerFixture f;
    AppController &c = f.start();
    EXPECT_TRUE(c.streamController().engineBuilt());
    EXPECT_EQ(&c.streamController().engine(), &c.streamController().engine());
    EXPECT_EQ(calltrace::take().count(QStringLiteral("streamEngine.build")), 1);
}

// Only a test turns the trace on; the shipped program keeps nothing of it.
TEST(Startup, CallTraceKeepsNothingUntilATestTurnsItOn)
{
    calltrace::setRecording(false);
    calltrace::note(QStringLiteral("decklink.stop"));
    EXPECT_TRUE(calltrace::take().isEmpty());
    calltrace::setRecording(true);
    calltrace::note(QStringLiteral("decklink.stop"));
    EXPECT_EQ(calltrace::take(), QStringList{QStringLiteral("decklink.stop")});
}

struct ShutdownCase {
    bool sdi, screen, live, recording;
    QStringList expected;
};

TEST(Shutdown, StopsEverythingInOrderAndWritesTheStateFileLast)
{
    const QStringList always{QStringLiteral("media.stop"), QStringLiteral("holyrics.cancel"),
                             QStringLiteral("monitorOutput.stop")};
    const QStringList tail{QStringLiteral("streamEngine.finishRecordings"), QStringLiteral("streamEngine.stopTimers"),
                           QStringLiteral("streamEngine.closeAllFeeds"),
                           QStringLiteral("controlServer.cancel")};
    const std::vector<ShutdownCase> cases{
        {true, true, true, true,
         QStringList{"decklink.stop", "screenOutput.stop"} + always
             + QStringList{"streamEngine.stopOutputs"} + tail},
        // Recordings still closing are waited for whether or not one was running.
        {false, false, false, false, always + tail},
        {false, false, false, true, always + tail},
    };
    for (const ShutdownCase &k : cases) {
        ControllerFixture f;
        AppController &c = f.start();
        f.advance(1);
        c.sdi().setRunning(k.sdi);
        c.screen().setRunning(k.screen);
        c.stream().setLive(k.live);
        c.stream().setRecording(k.recording);
        c.layers().setCrawlText(QStringLiteral("na saída"));
        calltrace::take();
        QStringList atWrite;
        QObject::connect(&c.stateStore(), &StateStore::writeFinished, [&](bool ok, const QString &) {
            EXPECT_TRUE(ok);
            atWrite = calltrace::take();
        });

        c.shutdown();

        EXPECT_EQ(atWrite, k.expected);
        EXPECT_EQ(f.stateOnDisk().crawlText, QStringLiteral("na saída"));
        EXPECT_EQ(c.sdi().running(), k.sdi) << "shut-down changes no published field";
        f.advance(2);
        EXPECT_EQ(f.writes(), 1) << "the pending save found its request cancelled";
    }
}

} // namespace
