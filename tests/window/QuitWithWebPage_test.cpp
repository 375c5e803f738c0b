// A quit with a page loaded in the web source ends the process: the source's
// off-screen view is a top-level window that never closes, so the event loop
// once outlived the main window. The real application runs on the test's X
// display in a home of its own, driven by keys through xdotool; the page is
// served here on loopback.

#include "core/show/SavedState.h"
#include "support/ProgramHome.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace tvx;
using namespace tvx::test;

namespace {

// Serves the page; the page asks for "/carregada" from its load handler, so
// that request says the page has loaded in the application.
class PageServer {
public:
    PageServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { answer(s); });
            }
        });
    }
    QString url() const { return "http://127.0.0.1:" + QString::number(server_.serverPort()) + "/"; }
    bool loaded() const { return loaded_; }

private:
    void answer(QTcpSocket *s)
    {
        if (!s->peek(1 << 16).contains("\r\n\r\n"))
            return;
        const QByteArray request = s->readAll();
        loaded_ = loaded_ || request.startsWith("GET /carregada ");
        const QByteArray body = request.startsWith("GET / ")
                                    ? "<html><body>avisos<script>window.onload = function () "
                                      "{ fetch('/carregada'); };</script></body></html>"
                                    : "";
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }

    QTcpServer server_;
    bool loaded_ = false;
};

// Runs xdotool to its end; its output, trimmed.
QString xdotool(const QStringList &args)
{
    QProcess p;
    p.start(findProgram(QStringLiteral("xdotool")), args);
    if (!p.waitForFinished(120000))
        p.kill();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The application's own XDG folders, its state file naming the page and its
// remote control off (it would take a fixed port).
QProcessEnvironment appHome(const QString &url)
{
    QString home;
    QProcessEnvironment env = programHome(&home);

    SavedState state;
    state.church.web.url = url;
    QDir().mkpath(home + "/data/Tavrixel");
    QFile file(home + "/data/Tavrixel/estado.json");
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(state.encodePretty());
    QSettings settings(home + "/config/Tavrixel/Tavrixel.conf", QSettings::IniFormat);
    settings.setValue(QStringLiteral("control.enabled"), false);

    // QtWebEngineCore frees one of its own blocks with a delete of another
    // type at exit; the sanitizer would end the application there, in a
    // library that is not ours. Only this child is told to let it pass.
    QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan + (asan.isEmpty() ? "" : ":") + "new_delete_type_mismatch=0");
    return env;
}

} // namespace

TEST(QuitWithAWebPage, EndsTheProcess)
{
    const QString app = qEnvironmentVariable("TVX_APP");
    if (app.isEmpty() || findProgram(QStringLiteral("xdotool")).isEmpty() || qgetenv("QT_QPA_PLATFORM") != "xcb")
        GTEST_SKIP() << "needs the application (TVX_APP), xdotool and an X display";
    PageServer page;
    QProcess tavrixel;
    tavrixel.setProcessEnvironment(appHome(page.url()));
    tavrixel.setProcessChannelMode(QProcess::ForwardedChannels);
    tavrixel.start(app, {});
    ASSERT_TRUE(tavrixel.waitForStarted());
    const auto cleanup = killedAtExit(tavrixel);

    // The main window once shown, focused for the keys. A busy machine may
    // take minutes to start the application under the sanitizer: looked for
    // until it shows or the application ends.
    QString window;
    processEventsUntil(
        [&] {
            window = xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(tavrixel.processId()),
                              "--name", "Sem projeto"});
            if (window.isEmpty())
                QTest::qWait(200);
            return !window.isEmpty() || tavrixel.state() == QProcess::NotRunning;
        },
        480000);
    ASSERT_FALSE(window.isEmpty()) << (tavrixel.state() == QProcess::NotRunning
                                           ? "the application ended before its main window showed"
                                           : "the main window had not shown 8 minutes after the start");
    const QString id = window.section(u'\n', 0, 0);
    xdotool({"windowfocus", "--sync", id});

    // "Fonte web no ar": the page loads.
    xdotool({"key", "--clearmodifiers", "ctrl+alt+b"});
    ASSERT_TRUE(processEventsUntil([&] { return page.loaded() || tavrixel.state() == QProcess::NotRunning; }, 180000));
    ASSERT_TRUE(page.loaded()) << "the page never loaded";

    xdotool({"key", "--clearmodifiers", "ctrl+q"});
    EXPECT_TRUE(processEventsUntil([&] { return tavrixel.state() == QProcess::NotRunning; }, 120000))
        << "the process outlived the quit";
    EXPECT_EQ(tavrixel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tavrixel.exitCode(), 0);
}
