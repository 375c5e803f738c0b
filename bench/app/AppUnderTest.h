#pragma once

// The Release application as the operator runs it, offscreen, in a private
// XDG home, driven only through its control server on 127.0.0.1.

#include "support/TestSupport.h"
#include "../../tests/streaming/RtmpTestPeer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace tvx::bench {

// The home of one application: its folders, its settings (the control port)
// and the files the test puts in its data folder before a start.
struct AppHome {
    QString root;
    quint16 controlPort = test::freeLoopbackPort();

    explicit AppHome(const QString &folder) : root(folder)
    {
        for (const char *sub : {"data", "config", "state", "cache", "runtime"})
            QDir().mkpath(root + "/" + sub);
        QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(root + "/config/Tavrixel");
        QFile conf(root + "/config/Tavrixel/Tavrixel.conf");
        if (conf.open(QIODevice::WriteOnly))
            conf.write(QStringLiteral("[General]\ncontrol.enabled=true\ncontrol.port=%1\n").arg(controlPort).toUtf8());
    }
    QString dataFolder() const { return root + "/data/Tavrixel"; }
    QString statePath() const { return dataFolder() + "/estado.json"; }
    QString settingsPath() const { return root + "/config/Tavrixel/Tavrixel.conf"; }

    void putData(const QString &name, const QByteArray &bytes) const
    {
        QDir().mkpath(dataFolder());
        QFile file(dataFolder() + "/" + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", root + "/data");
        env.insert("XDG_CONFIG_HOME", root + "/config");
        env.insert("XDG_STATE_HOME", root + "/state");
        env.insert("XDG_CACHE_HOME", root + "/cache");
        env.insert("XDG_RUNTIME_DIR", root + "/runtime");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The web engine refuses to start as root without it, as scripts/run sets.
        if (::getuid() == 0)
            env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        return env;
    }
};

// Starts the local nginx-rtmp the application sends to; false, said on
// stdout, where it cannot run: the bench is then skipped.
inline bool startNginx(test::NginxPeer &nginx)
{
    if (test::NginxPeer::available() && nginx.start())
        return true;
    std::puts("nginx with the RTMP module is needed; skipped");
    return false;
}

// The resident memory of a process, in MiB; -1 once it is gone.
inline double residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

class AppUnderTest {
public:
    explicit AppUnderTest(const AppHome &home) : home_(home) {}
    ~AppUnderTest() { kill(); }

    // TVX_APP names the program; by default the one built beside the bench.
    // TVX_APP_WRAPPER (e.g. "heaptrack -o /tmp/perfil") runs it under a tool.
    static QString program()
    {
        const QString named = qEnvironmentVariable("TVX_APP");
        return named.isEmpty() ? QCoreApplication::applicationDirPath() + "/../bin/tavrixel" : named;
    }

    // Starts the application, with `arguments` after its name, and waits
    // until its control server answers; under a profiler the start takes
    // minutes.
    bool start(const QStringList &arguments = {})
    {
        const int timeoutMs = qEnvironmentVariableIsEmpty("TVX_APP_WRAPPER") ? 120000 : 900000;
        process_.setProcessEnvironment(home_.environment());
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setStandardOutputFile(QProcess::nullDevice());
        QStringList command = qEnvironmentVariable("TVX_APP_WRAPPER").split(' ', Qt::SkipEmptyParts) << program()
                                                                                                  << arguments;
        process_.start(command.takeFirst(), command);
        if (!process_.waitForStarted(10000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            if (process_.state() != QProcess::Running)
                return false;
            int status = 0;
            get("/api/state", &status);
            if (status == 200)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    bool running() { return process_.state() == QProcess::Running; }

    // The application's own process: under a wrapper, its descendant.
    qint64 pid() const
    {
        QList<qint64> parents{process_.processId()};
        for (int depth = 0; depth < 4 && !parents.isEmpty(); ++depth) {
            for (qint64 parent : parents)
                if (processName(parent) == "tavrixel")
                    return parent;
            QList<qint64> children;
            for (qint64 parent : parents) {
                QFile list(QStringLiteral("/proc/%1/task/%1/children").arg(parent));
                if (list.open(QIODevice::ReadOnly))
                    for (const QByteArray &child : list.readAll().split(' '))
                        if (!child.trimmed().isEmpty())
                            children << child.trimmed().toLongLong();
            }
            parents = children;
        }
        return process_.processId();
    }

    void kill()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(pid()), SIGKILL);
        process_.waitForFinished(30000);
    }

    // Ends it as the operator's session would; false when it had to be killed.
    bool stop(int timeoutMs = 60000)
    {
        if (process_.state() == QProcess::NotRunning)
            return false;
        ::kill(pid_t(pid()), SIGTERM);
        if (process_.waitForFinished(timeoutMs))
            return process_.exitStatus() == QProcess::NormalExit;
        kill();
        return false;
    }

    QByteArray get(const QString &target, int *status = nullptr) { return request("GET", target, {}, status); }
    QByteArray post(const QString &target, const QByteArray &form, int *status = nullptr)
    {
        return request("POST", target, form, status);
    }

    // The JSON answer of an action: {"ok":…}; empty when none came.
    QJsonObject action(const QString &idAndQuery)
    {
        return QJsonDocument::fromJson(get("/api/action/" + idAndQuery)).object();
    }

private:
    static QByteArray processName(qint64 pid)
    {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
    }

    // One request per connection, as the server answers them.
    QByteArray request(const QByteArray &method, const QString &target, const QByteArray &form, int *status)
    {
        if (status)
            *status = 0;
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), home_.controlPort);
        if (!socket.waitForConnected(2000))
            return {};
        QByteArray head = method + ' ' + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        if (method == "POST")
            head += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(form.size()) +
                    "\r\n";
        socket.write(head + "\r\n" + form);
        QByteArray answer;
        while (socket.waitForReadyRead(15000))
            answer += socket.readAll();
        answer += socket.readAll();
        const qsizetype split = answer.indexOf("\r\n\r\n");
        if (split < 0)
            return {};
        if (status)
            *status = answer.left(answer.indexOf("\r\n")).split(' ').value(1).toInt();
        return answer.mid(split + 4);
    }

    const AppHome &home_;
    QProcess process_;
};

} // namespace tvx::bench
