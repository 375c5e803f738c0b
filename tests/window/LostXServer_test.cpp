// Losing the X server while graphics are on air ends the application in
// order: Qt calls exit() when its connection breaks, and the threads that
// draw the previews once went on drawing with caches and the media clock the
// exit had already destroyed. The real application runs on an Xvfb of the
// test's own, with graphics put on air through its control server; then the
// server goes, and the application must end with Qt's own exit and with no
// sanitizer report.

#include "support/PrivateX.h"
#include "support/ProgramHome.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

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
    if (!s.waitForConnected(5000))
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

// The application's own XDG folders and its control server on `port`.
QProcessEnvironment appHome(const QString &display, quint16 port)
{
    QString home;
    QProcessEnvironment env = programHome(&home);
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QSettings settings(home + "/config/Tavrixel/Tavrixel.conf", QSettings::IniFormat);
    settings.setValue(QStringLiteral("control.enabled"), true);
    settings.setValue(QStringLiteral("control.port"), port);
    return env;
}

} // namespace

TEST(LostXServer, EndsTheApplicationInOrderWhileGraphicsDraw)
{
    const QString app = qEnvironmentVariable("TVX_APP");
    PrivateX x;
    if (app.isEmpty())
        GTEST_SKIP() << "needs the application (TVX_APP)";
    if (!x.start())
        GTEST_SKIP() << "needs Xvfb";
    const quint16 port = freeLoopbackPort();
    QProcess tavrixel;
    tavrixel.setProcessEnvironment(appHome(x.display(), port));
    tavrixel.start(app, {});
    ASSERT_TRUE(tavrixel.waitForStarted());
    const auto cleanup = killedAtExit(tavrixel);
    QByteArray errors;
    QObject::connect(&tavrixel, &QProcess::readyReadStandardError, [&] { errors += tavrixel.readAllStandardError(); });

    // A busy machine may take minutes to start the application under the
    // sanitizer.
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
    ASSERT_TRUE(serving && tavrixel.state() == QProcess::Running) << errors.toStdString();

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

    x.stop();
    EXPECT_TRUE(processEventsUntil([&] { return tavrixel.state() == QProcess::NotRunning; }, 120000))
        << "the application outlived its X server";
    errors += tavrixel.readAllStandardError();
    EXPECT_EQ(tavrixel.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(tavrixel.exitCode(), 1) << errors.toStdString(); // Qt's own, for the broken connection
    for (const char *report : {"AddressSanitizer", "runtime error", "LeakSanitizer"})
        EXPECT_FALSE(errors.contains(report)) << errors.toStdString();
}
