/*
 * Runs wrk as a child process, turns its printed report into numbers, and hosts an nginx instance
 * to compare with. A bench checks available() first, builds an NginxFile from the bytes its own
 * server returns, calls wrk() on each URL in turn and hands both results to report(). Call wrk()
 * on the thread whose events produce the answers, since it processes that thread's events while
 * the child runs.
 */
#pragma once

// wrk against our server and against nginx serving the same bytes from a
// file with keep-alive off, both on loopback; the main thread keeps running
// its events meanwhile, since that is where our answers are made.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

namespace wrkpeer {

// Listening without a port number lets the system choose one. The probe closes on return, so the
// number is released for the caller to bind, not reserved.
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

inline bool available()
{
    return !QStandardPaths::findExecutable("wrk").isEmpty()
           && !QStandardPaths::findExecutable("nginx", {"/usr/sbin", "/usr/bin"}).isEmpty();
}

// Figures stay 0 when wrk's output has no matching line; `output` keeps the raw text to show why.
struct Run {
    double requestsPerSecond = 0;
    double p50ms = 0;
    double p99ms = 0;
    QByteArray output;
};

inline Run wrk(const QString &url, int seconds)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable("wrk"),
                  {"-t2", "-c16", QStringLiteral("-d%1s").arg(seconds), "--latency", url});
    // A blocking waitForFinished() here would stop the events that answer wrk's requests.
    while (process.state() != QProcess::NotRunning)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Run run;
    run.output = process.readAllStandardOutput() + process.readAllStandardError();
    const QString text = QString::fromUtf8(run.output);
    run.requestsPerSecond = QRegularExpression(R"(Requests/sec:\s+([0-9.]+))").match(text).captured(1).toDouble();
    const auto percentile = [&text](const char *which) {
        const auto found = QRegularExpression(QStringLiteral(R"(%1%\s+([0-9.]+)(us|ms|s))").arg(which)).match(text);
        const double value = found.captured(1).toDouble();
        // wrk picks a unit for each latency, so all are brought to milliseconds: 850us gives 0.85
        // and 1.20s gives 1200.
        return found.captured(2) == "us" ? value / 1000 : found.captured(2) == "s" ? value * 1000 : value;
    };
    run.p50ms = percentile("50");
    run.p99ms = percentile("99");
    return run;
}

// nginx in the foreground from a temporary folder, serving `bytes` at /doc.json.
class NginxFile {
public:
    explicit NginxFile(const QByteArray &bytes) : port_(freePort())
    {
        QFile doc(folder_.filePath("doc.json"));
        doc.open(QIODevice::WriteOnly);
        doc.write(bytes);
        doc.close();
        QFile conf(folder_.filePath("nginx.conf"));
        conf.open(QIODevice::WriteOnly);
        // With the daemon off, nginx stays our direct child and terminate() reaches it. The pid
        // and temporary paths all point into our folder, so system directories need not be
        // writable.
        conf.write(QStringLiteral("daemon off;\nworker_processes 1;\npid %1/nginx.pid;\nevents {}\n"
                                  "http { access_log off; keepalive_timeout 0;\n"
                                  "  client_body_temp_path %1; proxy_temp_path %1; fastcgi_temp_path %1;\n"
                                  "  uwsgi_temp_path %1; scgi_temp_path %1;\n"
                                  "  server { listen 127.0.0.1:%2; root %1;\n"
                                  "    location / { default_type application/json; } } }\n")
                       .arg(folder_.path())
                       .arg(port_)
                       .toUtf8());
        conf.close();
        process_.start(QStandardPaths::findExecutable("nginx", {"/usr/sbin", "/usr/bin"}),
                       {"-p", folder_.path(), "-c", folder_.filePath("nginx.conf"), "-e",
                        folder_.filePath("error.log")});
        process_.waitForStarted();
        // At most 100 tries, each waiting up to 100 ms to connect and then pausing 50 ms.
        for (int i = 0; i < 100; ++i) {  // ready once its port answers
            QTcpSocket probe;
            probe.connectToHost("127.0.0.1", port_);
            if (probe.waitForConnected(100))
                break;
            QThread::msleep(50);
        }
    }
    ~NginxFile()
    {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/doc.json").arg(port_); }

private:
    // Declared before process_ so that it is destroyed after it: the served files outlive the
    // process.
    QTemporaryDir folder_;
    quint16 port_;
    QProcess process_;
};

// Length of one wrk run; an unset, non-numeric, zero or negative variable gives 20.
inline int seconds()
{
    const int s = qEnvironmentVariableIntValue("TVX_WRK_SECONDS");
    return s > 0 ? s : 20;
}

inline void report(benchmark::State &state, const Run &ours, const Run &theirs, qsizetype bytes)
{
    state.counters["doc_bytes"] = double(bytes);
    state.counters["ours_rps"] = ours.requestsPerSecond;
    state.counters["nginx_rps"] = theirs.requestsPerSecond;
    state.counters["ratio"] = theirs.requestsPerSecond > 0 ? ours.requestsPerSecond / theirs.requestsPerSecond : 0;
    state.counters["ours_p50_ms"] = ours.p50ms;
    state.counters["ours_p99_ms"] = ours.p99ms;
    state.counters["nginx_p50_ms"] = theirs.p50ms;
    state.counters["nginx_p99_ms"] = theirs.p99ms;
    if (ours.requestsPerSecond == 0)
        fprintf(stderr, "%s\n", ours.output.constData());
}

} // namespace wrkpeer
