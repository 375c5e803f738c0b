#pragma once

#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstring>
#include <vector>

namespace tvx::test {

// A PulseAudio of the test's own, with one null sink "S", in the test
// program's private runtime folder. Start it before anything asks Qt
// Multimedia for devices; it stops with this object.
class PrivatePulse {
public:
    bool start()
    {
        const QString daemon = findProgram(QStringLiteral("pulseaudio"));
        if (daemon.isEmpty() || findProgram(QStringLiteral("parec")).isEmpty())
            return false;
        home_ = freshFolder(QStringLiteral("pulse-home"));
        qputenv("HOME", home_.toUtf8());
        runtime_ = qEnvironmentVariable("XDG_RUNTIME_DIR");
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(daemon, {QStringLiteral("-n"), QStringLiteral("--daemonize=yes"), QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--use-pid-file=yes"),
                         QStringLiteral("--load=module-null-sink sink_name=S rate=48000"),
                         QStringLiteral("--load=module-native-protocol-unix")});
        if (!p.waitForFinished(20000) || p.exitCode() != 0)
            return false;
        const QString socket = runtime_ + QStringLiteral("/pulse/native");
        for (int i = 0; i < 200 && !QFile::exists(socket); ++i)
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

    // `frames` of what reaches the sink, interleaved stereo float at 48 kHz.
    // The null sink keeps its own time, so this waits for the content, not a duration.
    std::vector<float> record(int frames) const
    {
        QProcess parec;
        parec.start(findProgram(QStringLiteral("parec")),
                    {QStringLiteral("-d"), QStringLiteral("S.monitor"), QStringLiteral("--format=float32le"),
                     QStringLiteral("--rate=48000"), QStringLiteral("--channels=2"), QStringLiteral("--raw"),
                     QStringLiteral("--latency-msec=20")});
        parec.waitForStarted(5000);
        const qsizetype wanted = qsizetype(frames) * 8;
        QByteArray bytes;
        QElapsedTimer t;
        t.start();
        while (bytes.size() < wanted && t.elapsed() < 30000 && parec.state() == QProcess::Running) {
            parec.waitForReadyRead(100);
            bytes += parec.readAllStandardOutput();
        }
        parec.kill();
        parec.waitForFinished(5000);
        std::vector<float> out(size_t(std::min(bytes.size(), wanted)) / 4);
        if (!out.empty())
            std::memcpy(out.data(), bytes.constData(), out.size() * 4);
        return out;
    }

private:
    QString home_;
    QString runtime_;
};

} // namespace tvx::test
