// Every file the application writes, written the application's own way onto
// a disk that has filled up: the file already there stays as it was, and the
// operator hears why, once, in Portuguese.
#include "ControllerFixture.h"

#include "church/Bible.h"
#include "controller/ChurchController.h"
#include "controller/ControlController.h"
#include "controller/LowerThirdsController.h"
#include "controller/ProjectController.h"
#include "controller/StreamController.h"
#include "core/show/ProjectFile.h"
#include "remote/ControlServer.h"
#include "streaming/StreamLog.h"
#include "support/SmallDisk.h"
#include "window/ViewSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QUrl>
#include <QUuid>

#include <functional>

using namespace tvx;
using namespace tvx::test;

namespace {

QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray bibleJson(const QString &name)
{
    return QJsonDocument(QJsonObject{{"name", name}, {"books", QJsonArray{QJsonObject{{"chapters", QJsonArray{QJsonValue(QJsonArray{"No princípio"})}}}}}})
        .toJson();
}

// The application on a small disk: its data, settings and log folders, its
// state file and the operator's own files (exports, projects) all live there.
struct Rig {
    SmallDisk disk{"1m"};
    ControllerFixture fixture;
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    QByteArray savedStateHome = qgetenv("XDG_STATE_HOME");
    QString savedSettings = qEnvironmentVariable("XDG_CONFIG_HOME");  // the test's own home
    std::unique_ptr<ViewSettings> viewSettings;  // made, as the window makes it, by the first use
    int attempt = 0;
    QString lastAnswer;  // what the web panel was answered

    Rig()
    {
        qputenv("XDG_DATA_HOME", disk.path("dados").toUtf8());
        qputenv("XDG_STATE_HOME", disk.path("estado").toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, disk.path("config"));
        fixture.statePath = disk.path("dados/Tavrixel/estado.json");
    }
    ~Rig()
    {
        viewSettings.reset();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, savedSettings);
        qputenv("XDG_DATA_HOME", savedDataHome);
        qputenv("XDG_STATE_HOME", savedStateHome);
    }
    AppController &c() { return *fixture.controller; }
    ViewSettings &view()
    {
        if (!viewSettings) {
            viewSettings = std::make_unique<ViewSettings>();
            QObject::connect(viewSettings.get(), &ViewSettings::saveFailed, &c(), &AppController::tellOperator);
        }
        return *viewSettings;
    }

    // A change the show saves by itself.
    void changeTheShow()
    {
        Match m = c().football().match();
        m.homeScore = ++attempt;
        c().football().setMatch(m);
        fixture.advance(5);
    }
    void storePanels()
    {
        ControlRequest request;
        request.method = "POST";
        request.path = "/api/panels";
        request.peer = "127.0.0.1";
        request.params.insert("data", QStringLiteral(R"([{"name":"painel %1","buttons":[]}])").arg(++attempt));
        c().controlController().handleControl(request, [this](int, const QByteArray &, const QByteArray &body) {
            lastAnswer = QJsonDocument::fromJson(body).object().value("reason").toString();
        });
    }
    void saveProject(const QString &name)
    {
        c().football().setMatch([&] {
            Match m = c().football().match();
            m.awayScore = ++attempt;
            return m;
        }());
        test::saveProject(c(), QUrl::fromLocalFile(disk.path("projetos/" + name)));
    }
    // What the operator was told, everything so far.
    QString told() const { return fixture.controller->errorMessage().value_or(QString()) + lastAnswer; }
};

struct Writer {
    const char *what;
    std::function<QString(Rig &)> file;       // the file that must survive
    std::function<void(Rig &)> write;         // writes a new version of it
    QString told;                             // said once, however often it fails
};

const QString stateTold = QStringLiteral("Não foi possível salvar o estado do programa: disco cheio. "
                                         "As mudanças continuam valendo nesta sessão; "
                                         "a próxima mudança tenta salvar de novo.");

std::vector<Writer> writers()
{
    const QUuid destination = QUuid::createUuid();
    return {
        {"the state file", [](Rig &r) { return r.fixture.statePath; }, [](Rig &r) { r.changeTheShow(); }, stateTold},
        {"the stream keys", [](Rig &r) { return r.disk.path("dados/Tavrixel/chaves-transmissao.json"); },
         [destination](Rig &r) { r.c().streamController().setStreamKey(destination, QString::number(++r.attempt)); },
         "Não foi possível salvar as chaves de transmissão: disco cheio."},
        {"the web panels", [](Rig &r) { return r.disk.path("dados/Tavrixel/paineis-web.json"); },
         [](Rig &r) { r.storePanels(); }, "Não foi possível salvar os painéis: disco cheio."},
        {"the rundown export", [](Rig &r) { return r.disk.path("roteiro-gc.csv"); },
         [](Rig &r) {
             ++r.attempt;
             r.c().lowerThirdsController().addItem();
             r.c().lowerThirdsController().exportRundown(r.disk.path("roteiro-gc.csv"));
         },
         "Não consegui exportar o roteiro: disco cheio."},
        {"the project", [](Rig &r) { return r.disk.path("projetos/culto.tavrixel"); },
         [](Rig &r) { r.saveProject("culto.tavrixel"); }, "Não consegui salvar o projeto \"culto\": disco cheio."},
        // The copy of the first save's logo stays, and the new one leaves no partial copy.
        {"the project's media copy",
         [](Rig &r) { return ProjectFile::mediaFolder(r.disk.path("projetos/culto.tavrixel")) + "/logo1.png"; },
         [](Rig &r) {
             // The first save finds room for its logo; the next one's is new.
             const QString logo = freshFolder("fontes") + QStringLiteral("/logo%1.png").arg(r.attempt + 1);
             writeFile(logo, QByteArray(200 << 10, 'L'));
             r.c().layers().setLogoPath(logo);
             r.saveProject("culto.tavrixel");
         },
         "Não consegui salvar o projeto \"culto\": disco cheio."},
        {"an imported Bible", [](Rig &r) { return r.disk.path("dados/Tavrixel/Biblias/uso.json"); },
         [](Rig &r) {
             const QString outside = freshFolder("importar") + "/uso.json";
             writeFile(outside, bibleJson(QStringLiteral("Versão %1").arg(++r.attempt)) + QByteArray(100 << 10, ' '));
             r.c().churchController().importBible(outside);
             while (r.c().churchController().importingBible())
                 QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
         },
         "Não consegui importar a Bíblia: não foi possível copiar o arquivo para"},
        {"the window's settings", [](Rig &) { return QSettings().fileName(); },
         [](Rig &r) {
             r.view().setPage(allPages[size_t(++r.attempt) % allPages.size()]);
             r.view().save();
         },
         "Não foi possível salvar as preferências da janela: disco cheio."},
        // Lines longer than a page of the disk, so the second one is cut by
        // the full disk part way and must be taken back off.
        {"the stream log", [](Rig &r) { return r.disk.path("estado/Tavrixel/transmissao.log"); },
         [](Rig &r) {
             StreamLog::log(QString::number(++r.attempt) + QString(5000, u'x'));
             StreamLog::flush();
             QCoreApplication::processEvents();
         },
         "Não foi possível salvar o registro da transmissão: disco cheio."},
    };
}

TEST(FullDiskWriters, EachFileSurvivesAndTheOperatorHearsWhyOnce)
{
    for (const Writer &w : writers()) {
        SCOPED_TRACE(w.what);
        Rig rig;
        if (!rig.disk.mounted())
            GTEST_SKIP() << rig.disk.why();
        rig.fixture.start();
        w.write(rig);
        const QString file = w.file(rig);
        const QByteArray good = contents(file);
        ASSERT_FALSE(good.isEmpty()) << "written while there was room: " << rig.told().toStdString();
        rig.c().setErrorMessage(std::nullopt);
        rig.lastAnswer.clear();
        ASSERT_TRUE(rig.disk.fill());

        w.write(rig);
        const QString once = rig.told();
        w.write(rig);
        EXPECT_EQ(contents(file), good) << "the file as it was";
        EXPECT_EQ(rig.told().count(w.told), 1) << rig.told().toStdString();
        EXPECT_EQ(rig.told().count(w.told), once.count(w.told));
        const QStringList left = QDir(QFileInfo(file).absolutePath()).entryList({"*.salvando-*", "*.parcial", ".importando-*"},
                                                                                QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
        rig.fixture.controller.reset();
    }
}

} // namespace
