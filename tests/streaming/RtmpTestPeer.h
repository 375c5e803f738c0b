#pragma once

// A real RTMP server for tests: nginx with its RTMP module, in the foreground
// from a private folder on 127.0.0.1, with a TLS front (stream module) whose
// certificate is signed by a CA made for the test, and a second TLS front
// with a certificate nobody trusts.

#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <vector>

namespace tvx::test {

inline bool runQuietly(const QString &program, const QStringList &args, const QString &folder, QByteArray *out = nullptr,
                       QByteArray *err = nullptr, int timeoutMs = 120000)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs))
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class NginxPeer {
public:
    quint16 rtmpPort = 0;
    quint16 tlsPort = 0;
    quint16 untrustedPort = 0;
    QString folder;

    ~NginxPeer()
    {
        stop();
        releasePorts();
    }

    static bool available()
    {
        return !findProgram("nginx").isEmpty() && QFile::exists("/usr/lib/nginx/modules/ngx_rtmp_module.so") &&
               QFile::exists("/usr/lib/nginx/modules/ngx_stream_module.so") && !findProgram("openssl").isEmpty();
    }

    // Ports are picked free and released before nginx binds them, so a test
    // running beside may take one meanwhile: then nginx cannot bind, and it
    // is started again on new ports.
    bool start()
    {
        folder = freshFolder("nginx");
        QDir().mkpath(folder + "/rec");
        if (!makeCertificates())
            return false;
        for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
            ++starts;
            if (startOnPorts(pickPort(), pickPort(), pickPort()))
                return true;
            stop();
        }
        return false;
    }

    // Starts on the given ports; false when nginx cannot bind one of them.
    bool startOnPorts(quint16 rtmp, quint16 tls, quint16 untrusted)
    {
        rtmpPort = rtmp;
        tlsPort = tls;
        untrustedPort = untrusted;
        QFile::remove(folder + "/error.log");
        QFile conf(folder + "/nginx.conf");
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        // The RTMP module logs to the system's folder unless told not to,
        // which only root may write: a user's run would not start nginx.
        conf.write(QString(R"(load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;
load_module /usr/lib/nginx/modules/ngx_stream_module.so;
daemon off;
master_process off;
pid %1/nginx.pid;
error_log %1/error.log info;
events { worker_connections 64; }
rtmp {
  access_log off;
  server {
    listen 127.0.0.1:%2;
    chunk_size 4096;
    application live { live on; drop_idle_publisher 15s; record all; record_path %1/rec; record_unique off; }
  }
}
stream {
  server { listen 127.0.0.1:%3 ssl; ssl_certificate %1/server.crt; ssl_certificate_key %1/server.key; proxy_pass 127.0.0.1:%2; }
  server { listen 127.0.0.1:%4 ssl; ssl_certificate %1/rogue.crt; ssl_certificate_key %1/rogue.key; proxy_pass 127.0.0.1:%2; }
}
)")
                       .arg(folder)
                       .arg(rtmpPort)
                       .arg(tlsPort)
                       .arg(untrustedPort)
                       .toUtf8());
        conf.close();
        return launch();
    }

    bool launch()
    {
        releasePorts();
        logFrom_ = errorLog().size();  // a restart appends to the log of the last run
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_->start(findProgram("nginx"), {"-p", folder, "-c", folder + "/nginx.conf", "-e", folder + "/error.log"});
        if (!process_->waitForStarted(60000))
            return false;
        // nginx binds every port before it serves any, and gives up when one
        // is taken (after a few tries, with the others already bound); a port
        // that answers may still be someone else's, so it is ready only once
        // all three answer, nginx still runs and has not complained. The
        // bound is for a hang only.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 120000) {
            if (process_->state() != QProcess::Running || logSinceLaunch().contains("[emerg]"))
                return false;
            bool all = true;
            for (quint16 port : {rtmpPort, tlsPort, untrustedPort}) {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, port);
                all = all && probe.waitForConnected(100);
            }
            if (all) {
                QThread::msleep(100);
                return process_->state() == QProcess::Running && !logSinceLaunch().contains("[emerg]");
            }
            QThread::msleep(50);
        }
        return false;
    }

    // Back on the same ports after kill(). In the moment between letting a
    // port go and nginx binding it, a connection of a test running beside
    // may take it as its own port: then this waits until the port is free,
    // holds it again and tries once more.
    bool relaunch()
    {
        for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
            if (launch())
                return true;
            stop();
            if (!logSinceLaunch().contains("Address already in use") || !holdPortsOnceFree())
                return false;
        }
        return false;
    }

    static constexpr int kStartAttempts = 5;
    int starts = 0; // attempts so far, for tests of the retry itself
    std::function<quint16()> pickPort = [] { return freeLoopbackPort(); };

    // Gone at once, connections and all, as a crash would leave it.
    void kill()
    {
        if (!process_)
            return;
        process_->kill();
        process_->waitForFinished(5000);
        process_.reset();
        holdPorts();
    }

    void stop()
    {
        if (!process_)
            return;
        process_->terminate();
        if (!process_->waitForFinished(5000))
            process_->kill();
        process_->waitForFinished(2000);
        process_.reset();
    }

    // The client sessions nginx has ended so far (the port probes of the
    // start among them); it logs each end once the session's media is written.
    int endedSessions() const
    {
        static const QRegularExpression ended(QStringLiteral("\\*\\d+ disconnect, client:"));
        return int(errorLog().count(ended));
    }
    // True once `total` sessions have ended, within `ms`.
    bool waitForEndedSessions(int total, int ms = 120000) const
    {
        QElapsedTimer timer;
        timer.start();
        while (endedSessions() < total) {
            if (timer.elapsed() > ms)
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    QString caCertificate() const { return folder + "/ca.crt"; }
    QString recording(const QString &stream) const { return folder + "/rec/" + stream + ".flv"; }
    QString errorLog() const
    {
        QFile f(folder + "/error.log");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QString logSinceLaunch() const { return errorLog().mid(logFrom_); }

    // While it is down, its ports stay bound without listening, so a
    // connection is refused as by a dead server, but neither a test running
    // beside nor a client's own port can take one before it comes back.
    void holdPorts()
    {
        for (quint16 port : {rtmpPort, tlsPort, untrustedPort}) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_port = htons(port);
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&at), sizeof at) == 0)
                held_.push_back(fd);
            else if (fd >= 0)
                ::close(fd);
        }
    }

    bool holdPortsOnceFree()
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000) {
            holdPorts();
            if (held_.size() == 3)
                return true;
            releasePorts();
            QThread::msleep(50);
        }
        return false;
    }

    void releasePorts()
    {
        for (int fd : held_)
            ::close(fd);
        held_.clear();
    }

    bool makeCertificates()
    {
        const QString openssl = findProgram("openssl");
        QFile ext(folder + "/ext.cnf");
        ext.open(QIODevice::WriteOnly);
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        ext.close();
        return runQuietly(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.crt",
                                    "-days", "2", "-subj", "/CN=Tavrixel Test CA"}, folder) &&
               runQuietly(openssl, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                                    "-subj", "/CN=127.0.0.1"}, folder) &&
               runQuietly(openssl, {"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                                    "-CAcreateserial", "-out", "server.crt", "-days", "2", "-extfile", "ext.cnf"}, folder) &&
               runQuietly(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "rogue.key", "-out",
                                    "rogue.crt", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                    "subjectAltName=IP:127.0.0.1"}, folder);
    }

    std::unique_ptr<QProcess> process_;
    std::vector<int> held_; // sockets keeping the ports while nginx is down
    qsizetype logFrom_ = 0;
};

} // namespace tvx::test
