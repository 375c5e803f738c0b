#pragma once

#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace tvx::test {

// A PulseAudio of the test's own, with one null sink "S" (and any further
// modules asked for), in the test program's private runtime folder. Start it
// before anything asks Qt Multimedia for devices; it stops with this object.
class PrivatePulse {
public:
    bool start(const QStringList &modules = {})
    {
        const QString daemon = findProgram(QStringLiteral("pulseaudio"));
        if (daemon.isEmpty() || findProgram(QStringLiteral("parec")).isEmpty())
            return false;
        home_ = freshFolder(QStringLiteral("pulse-home"));
        qputenv("HOME", home_.toUtf8());
        runtime_ = qEnvironmentVariable("XDG_RUNTIME_DIR");
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args{QStringLiteral("-n"), QStringLiteral("--daemonize=yes"), QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--use-pid-file=yes"),
                         QStringLiteral("--load=module-null-sink sink_name=S rate=48000"),
                         QStringLiteral("--load=module-native-protocol-unix")};
        for (const QString &m : modules)
            args << QStringLiteral("--load=") + m;
        p.start(daemon, args);
        if (!p.waitForFinished(20000) || p.exitCode() != 0)
            return false;
        const QString socket = runtime_ + QStringLiteral("/pulse/native");
        QElapsedTimer waited; // a bound for a hang only
        waited.start();
        while (!QFile::exists(socket) && waited.elapsed() < 120000)
            QThread::msleep(50);
        qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
        return QFile::exists(socket);
    }

    ~PrivatePulse()
    {
        QFile pidFile(runtime_ + QStringLiteral("/pulse/pid"));
        if (!runtime_.isEmpty() && pidFile.open(QIODevice::ReadOnly)) {
            const qint64 pid = pidFile.readAll().trimmed().toLongLong();
            if (pid > 1)
                ::kill(pid_t(pid), SIGTERM);
        }
    }

    // `frames` of what reaches the sink (or another source), interleaved stereo float at 48 kHz.
    // The null sink keeps its own time, so this waits for the content, not a
    // duration. `meanwhile` runs between reads once the first samples came in
    // (the caller's events, given what was recorded so far); the recording
    // ends early once it returns false.
    std::vector<float> record(int frames, const QString &source = QStringLiteral("S.monitor"),
                              const std::function<bool(std::span<const float>)> &meanwhile = {}) const
    {
        QProcess parec;
        parec.start(findProgram(QStringLiteral("parec")),
                    {QStringLiteral("-d"), source, QStringLiteral("--format=float32le"),
                     QStringLiteral("--rate=48000"), QStringLiteral("--channels=2"), QStringLiteral("--raw"),
                     QStringLiteral("--latency-msec=20")});
        parec.waitForStarted(5000);
        const qsizetype wanted = qsizetype(frames) * 8;
        QByteArray bytes;
        QElapsedTimer t;
        t.start();
        const qint64 most = 30000 + qint64(frames) / 48;
        while (bytes.size() < wanted && t.elapsed() < most && parec.state() == QProcess::Running) {
            parec.waitForReadyRead(100);
            bytes += parec.readAllStandardOutput();
            const std::span<const float> sofar(reinterpret_cast<const float *>(bytes.constData()),
                                               size_t(bytes.size()) / 4);
            if (meanwhile && !sofar.empty() && !meanwhile(sofar))
                break;
        }
        parec.kill();
        parec.waitForFinished(5000);
        std::vector<float> out(size_t(std::min(bytes.size(), wanted)) / 4);
        if (!out.empty())
            std::memcpy(out.data(), bytes.constData(), out.size() * 4);
        return out;
    }

    // pactl with these arguments; its output, or none when it failed.
    std::optional<QString> pactl(const QStringList &args) const
    {
        QProcess p;
        p.start(findProgram(QStringLiteral("pactl")), args);
        if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

private:
    QString home_;
    QString runtime_;
};

} // namespace tvx::test
