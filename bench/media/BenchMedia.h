#pragma once

// Media files for the benchmarks, made once per run with the ffmpeg command line.

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace bench::media {

inline QString folder()
{
    static QTemporaryDir dir;
    return dir.path();
}

inline bool ffmpeg(const QStringList &args)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Ten seconds of 1080p30 H.264 with moving, textured pictures and a tone.
inline QString hdClip()
{
    static const QString path = [] {
        const QString p = folder() + "/hd.mp4";
        const bool ok = ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=10", "-f", "lavfi", "-i",
                                "sine=frequency=1000:sample_rate=48000:duration=10", "-c:v", "libx264", "-preset",
                                "veryfast", "-crf", "20", "-pix_fmt", "yuv420p", "-c:a", "aac", p});
        return ok ? p : QString();
    }();
    return path;
}

} // namespace bench::media
