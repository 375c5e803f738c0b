// Losing the X server while graphics are on air ends the application in
// order: Qt calls exit() when its connection breaks, and the threads that
// draw the previews once went on drawing with caches and the media clock the
// exit had already destroyed. The real application runs on an Xvfb of the
// test's own, with graphics put on air through its control server; then the
// server goes, and the application must end with Qt's own exit and with no
// sanitizer report. Live to a local RTMP server and recording, the same:
// the exit's own stop of the engines comes before any static object dies
// (an RTMP thread once sent a tag header the exit had destroyed), the
// recording keeps what it wrote, and the data folder's lock goes.

#include "RtmpTestPeer.h"
#include "core/InstanceLock.h"
#include "core/show/SavedState.h"
#include "streaming/StreamKeys.h"
#include "support/PrivateX.h"
#include "support/ProgramHome.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTcpSocket>
#include <QTest>

using namespace tvx::test;

namespace {

// The answer's body to one request on loopback, or empty when none came.
QByteArray request(quint16 port, const QByteArray &method, const QByteArray &target)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(60000))
        return {};
    s.write(method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (s.waitForReadyRead(30000) || s.bytesAvailable() > 0) {
        answer += s.readAll();
        if (s.state() != QAbstractSocket::ConnectedState && s.bytesAvailable() == 0)
            break;
    }
    answer += s.readAll();
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

QJsonObject liveState(quint16 port)
{
    const QJsonObject answer = QJsonDocument::fromJson(request(port, "GET", "/api/state")).object();
    return answer.value(QStringLiteral("state")).isObject() ? answer.value(QStringLiteral("state")).toObject() : answer;
}

// The application's own XDG folders and its control server on `port`; its
// home in `home`.
QProcessEnvironment appHome(const QString &display, quint16 port, QString *home)
{
    QProcessEnvironment env = programHome(home);
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QSettings settings(*home + "/config/Tavrixel/Tavrixel.conf", QSettings::IniFormat);
    settings.setValue(QStringLiteral("control.enabled"), true);
    settings.setValue(QStringLiteral("control.port"), port);
    return env;
}

// The real application on an X server of its own, until that server goes.
struct AppOnOwnX {
    PrivateX x;
    quint16 port = freeLoopbackPort();
    QString home;
    QProcessEnvironment env;
    QProcess tavrixel;
    QByteArray errors;

    bool prepare()
    {
        if (!x.start())
            return false;
        env = appHome(x.display(), port, &home);
        return true;
    }
    // A busy machine may take minutes to start the application under the
    // sanitizer.
    bool start(const QString &app)
    {
        tavrixel.setProcessEnvironment(env);
        QObject::connect(&tavrixel, &QProcess::readyReadStandardError, [this] { errors += tavrixel.readAllStandardError(); });
        tavrixel.start(app, {});
        if (!tavrixel.waitForStarted())
            return false;
        const bool serving = processEventsUntil(
            [&] {
                if (tavrixel.state() == QProcess::NotRunning)
                    return true;
                if (!liveState(port).isEmpty())
                    return true;
                QTest::qWait(200);
                return false;
            },
            480000);
        return serving && tavrixel.state() == QProcess::Running;
    }
    // The X server goes; the application must end with Qt's own exit and
    // no sanitizer report.
    void loseTheServer()
    {
        x.stop();
        EXPECT_TRUE(processEventsUntil([&] { return tavrixel.state() == QProcess::NotRunning; }, 120000))
            << "the application outlived its X server";
        errors += tavrixel.readAllStandardError();
        EXPECT_EQ(tavrixel.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(tavrixel.exitCode(), 1) << errors.toStdString(); // Qt's own, for the broken connection
        for (const char *report : {"AddressSanitizer", "runtime error", "LeakSanitizer"})
            EXPECT_FALSE(errors.contains(report)) << errors.toStdString();
    }
};

} // namespace

TEST(LostXServer, EndsTheApplicationInOrderWhileGraphicsDraw)
{
    const QString app = qEnvironmentVariable("TVX_APP");
    AppOnOwnX run;
    if (app.isEmpty())
        GTEST_SKIP() << "needs the application (TVX_APP)";
    if (!run.prepare())
        GTEST_SKIP() << "needs Xvfb";
    const auto cleanup = killedAtExit(run.tavrixel);
    ASSERT_TRUE(run.start(app)) << run.errors.toStdString();
    const quint16 port = run.port;

    // The statistics panel, a lower third and the scorebug, drawn by the
    // operator preview and the studio monitors while they come in.
    for (const QByteArray target : {"/api/action/panel?name=stats", "/api/action/lt_take", "/api/action/scorebug_toggle"})
        request(port, "POST", target);
    ASSERT_TRUE(processEventsUntil(
        [&] {
            const QJsonObject state = liveState(port);
            return state.value("lt_on").toBool() && state.value("scorebug_on").toBool() &&
                   state.value("panel").toString() == "stats";
        },
        120000))
        << QJsonDocument(liveState(port)).toJson().toStdString();

    run.loseTheServer();
}

TEST(LostXServer, EndsTheApplicationInOrderWhileLiveAndRecording)
{
    const QString app = qEnvironmentVariable("TVX_APP");
    AppOnOwnX run;
    NginxPeer nginx;
    if (app.isEmpty())
        GTEST_SKIP() << "needs the application (TVX_APP)";
    if (!NginxPeer::available())
        GTEST_SKIP() << "needs nginx with its RTMP module";
    if (!run.prepare())
        GTEST_SKIP() << "needs Xvfb";
    ASSERT_TRUE(nginx.start());

    // One destination on the local server, its key in the program's key
    // file, and a recording folder of the test's own.
    const QString recordings = run.home + "/gravacoes";
    QDir().mkpath(recordings);
    tvx::SavedState saved;
    tvx::StreamDestination destination = tvx::StreamDestination::make(tvx::StreamPlatform::custom);
    destination.name = QStringLiteral("Servidor local");
    destination.url = QStringLiteral("rtmp://127.0.0.1:%1/live").arg(nginx.rtmpPort);
    saved.stream.destinations = {destination};
    saved.stream.width = 640;
    saved.stream.height = 360;
    saved.stream.videoKbps = 800;
    saved.stream.recordFolder = recordings;
    saved.stream.recordContainer = tvx::RecordContainer::mp4;
    const QString data = run.home + "/data/Tavrixel";
    QDir().mkpath(data);
    writtenFile(data, QStringLiteral("estado.json"), saved.encodePretty());
    {
        const QByteArray ownData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(run.home + "/data"));
        ASSERT_TRUE(tvx::StreamKeys::save({{destination.id.toString(QUuid::WithoutBraces).toUpper(), "chave-do-teste"}}));
        qputenv("XDG_DATA_HOME", ownData);
    }

    const auto cleanup = killedAtExit(run.tavrixel);
    ASSERT_TRUE(run.start(app)) << run.errors.toStdString();
    for (const QByteArray target : {"/api/action/live_start", "/api/action/rec_toggle"})
        request(run.port, "POST", target);
    // On air: pictures and sound reach the server, and the recording writes.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            const QJsonObject state = liveState(run.port);
            return state.value("live").toBool() && state.value("rec").toBool() &&
                   state.value("bitrate_now").toDouble() > 0 && !QDir(recordings).entryList(QDir::Files).isEmpty();
        },
        240000))
        << QJsonDocument(liveState(run.port)).toJson().toStdString() << run.errors.toStdString();

    run.loseTheServer();
    EXPECT_FALSE(QFile::exists(data + "/" + tvx::InstanceLock::fileName)) << "the data folder's lock stays behind";
}
