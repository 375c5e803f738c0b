#pragma once

// Shared by the streaming benchmarks: test pictures and running the ffmpeg
// command line on the same work.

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

// A textured, moving picture so the encoder has real work.
inline QImage pattern(int width, int height, int index)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    std::uint32_t seed = 12345;
    const int boxX = (index * 17) % std::max(1, width - width / 5);
    const int boxY = (index * 7) % std::max(1, height - height / 5);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<std::uint32_t *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 27);
            int r = (x * 255 / width + index * 3) & 0xff;
            int g = (y * 255 / height) & 0xff;
            int b = ((x + y + index * 8) / 4) & 0xff;
            if (x >= boxX && x < boxX + width / 5 && y >= boxY && y < boxY + height / 5)
                r = g = b = 235;
            r = std::min(255, r + noise);
            g = std::min(255, g + noise);
            row[x] = 0xff000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
        }
    }
    return image;
}

inline std::vector<QImage> patterns(int width, int height, int count)
{
    std::vector<QImage> out;
    for (int i = 0; i < count; ++i)
        out.push_back(pattern(width, height, i));
    return out;
}

// Seconds per frame the ffmpeg command line needs to encode `frames` pictures
// (the given ones, looped) from raw BGRA with libx264; negative when it fails.
inline double ffmpegSecondsPerFrame(const std::vector<QImage> &images, int frames, const QString &preset,
                                    int kbps, int fps, int keyframeSeconds)
{
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    QTemporaryDir dir;
    if (ffmpeg.isEmpty() || !dir.isValid() || images.empty())
        return -1;
    QFile raw(dir.filePath("frames.bgra"));
    if (!raw.open(QIODevice::WriteOnly))
        return -1;
    for (const QImage &im : images)
        raw.write(reinterpret_cast<const char *>(im.constBits()), im.sizeInBytes());
    raw.close();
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
    if (ffmpeg.isEmpty() || !dir.isValid() || images.empty())
        return -1;
    QFile raw(dir.filePath("frames.bgra"));
    if (!raw.open(QIODevice::WriteOnly))
        return -1;
    for (const QImage &im : images)
        raw.write(reinterpret_cast<const char *>(im.constBits()), im.sizeInBytes());
    raw.close();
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
