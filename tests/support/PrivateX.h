#pragma once

#include "TestSupport.h"

#include <QProcess>

#include <csignal>

namespace tvx::test {

// An Xvfb of the test's own, on a display number it picks itself (it tells
// it on its standard output). It stops with this object, or when told to:
// a test of a server that goes away.
class PrivateX {
public:
    bool start()
    {
        const QString xvfb = findProgram(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return false;
        // Without -noreset the server starts afresh each time its last
        // client leaves, and refuses the next one meanwhile.
        server_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1920x1080x24")});
        if (!server_.waitForStarted(20000))
            return false;
        // The number comes once the server takes connections.
        while (!server_.canReadLine() && server_.state() == QProcess::Running)
            server_.waitForReadyRead(1000);
        const QByteArray number = server_.readLine().trimmed();
        if (number.isEmpty())
            return false;
        display_ = QStringLiteral(":") + QString::fromLatin1(number);
        return true;
    }

    // Ends the server as a desktop session's end would.
    void stop()
    {
        if (server_.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(server_.processId()), SIGTERM);
        if (!server_.waitForFinished(20000)) {
            server_.kill();
            server_.waitForFinished();
        }
    }

    ~PrivateX() { stop(); }

    // As DISPLAY names it.
    QString display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};

} // namespace tvx::test
