#pragma once

// Shared by the streaming benchmarks: test pictures and running the ffmpeg
// command line on the same work.

#include "../../tests/streaming/MediaCheck.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tvx::bench {

// The pictures as one raw BGRA file, for the command line to loop over.
inline bool writeRawFrames(const QTemporaryDir &dir, const std::vector<QImage> &images, QFile &raw)
{
    if (!dir.isValid() || images.empty() || !raw.open(QIODevice::WriteOnly))
        return false;
    for (const QImage &im : images)
        raw.write(reinterpret_cast<const char *>(im.constBits()), im.sizeInBytes());
    raw.close();
    return true;
}

inline std::vector<QImage> patterns(int width, int height, int count)
{
    std::vector<QImage> out;
    for (int i = 0; i < count; ++i)
        out.push_back(test::testPattern(width, height, i * 3));
    return out;
}

// Seconds per frame the ffmpeg command line needs to encode `frames` pictures
// (the given ones, looped) from raw BGRA with libx264; negative when it fails.
inline double ffmpegSecondsPerFrame(const std::vector<QImage> &images, int frames, const QString &preset,
                                    int kbps, int fps, int keyframeSeconds)
{
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    QTemporaryDir dir;
    QFile raw(dir.filePath("frames.bgra"));
    if (ffmpeg.isEmpty() || !writeRawFrames(dir, images, raw))
        return -1;
    const QString size = QString("%1x%2").arg(images[0].width()).arg(images[0].height());
    const QStringList args{"-v", "error", "-stream_loop", "-1", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", size,
                           "-r", QString::number(fps), "-i", raw.fileName(), "-frames:v", QString::number(frames),
                           "-c:v", "libx264", "-preset", preset, "-tune", "zerolatency",
                           "-b:v", QString::number(kbps) + "k", "-maxrate", QString::number(kbps * 3 / 2) + "k",
                           "-bufsize", QString::number(kbps * 3 / 2) + "k", "-g",
                           QString::number(fps * keyframeSeconds), "-bf", "0", "-f", "null", "-"};
    // A short warm-up run, so the file is in the page cache for the timed one.
    QProcess::execute(ffmpeg, QStringList(args).replaceInStrings(QString::number(frames), "10"));
    QElapsedTimer timer;
    timer.start();
    if (QProcess::execute(ffmpeg, args) != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9 / frames;
}

// The same for one conversion feeding two libx264 encodes (the stream and the
// recording) in one ffmpeg process.
inline double ffmpegTwoEncodesSecondsPerFrame(const std::vector<QImage> &images, int frames,
                                              const QString &presetA, int kbpsA, const QString &presetB,
                                              int kbpsB, int fps)
{
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    QTemporaryDir dir;
    QFile raw(dir.filePath("frames.bgra"));
    if (ffmpeg.isEmpty() || !writeRawFrames(dir, images, raw))
        return -1;
    const QString size = QString("%1x%2").arg(images[0].width()).arg(images[0].height());
    auto output = [&](const QString &label, const QString &preset, int kbps) {
        return QStringList{"-map", label, "-frames:v", QString::number(frames), "-c:v", "libx264", "-preset", preset, "-tune", "zerolatency",
                           "-b:v", QString::number(kbps) + "k", "-maxrate", QString::number(kbps * 3 / 2) + "k",
                           "-bufsize", QString::number(kbps * 3 / 2) + "k", "-g", QString::number(fps * 2),
                           "-bf", "0", "-f", "null", "-"};
    };
    const QStringList args = QStringList{"-v", "error", "-stream_loop", "-1", "-f", "rawvideo", "-pix_fmt", "bgra",
                                         "-s", size, "-r", QString::number(fps), "-i", raw.fileName(),
                                         "-filter_complex",
                                         "format=yuv420p,split[a][b]"}
                             + output("[a]", presetA, kbpsA) + output("[b]", presetB, kbpsB);
    QElapsedTimer timer;
    timer.start();
    if (QProcess::execute(ffmpeg, args) != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9 / frames;
}

} // namespace tvx::bench
