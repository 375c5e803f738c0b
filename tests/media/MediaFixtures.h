#pragma once

// Media files made at test time with the ffmpeg command line, each once per
// test program: burnt-in frame numbers (ten black or white blocks along the
// top, bit k in the k-th tenth of the width), a 1 kHz tone at half scale.

#include "support/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace tvx::test::media {

inline bool run(const QString &program, const QStringList &args, QByteArray *out = nullptr,
                const QString &stdoutFile = {})
{
    QProcess p;
    if (!stdoutFile.isEmpty())
        p.setStandardOutputFile(stdoutFile);
    p.start(findProgram(program), args);
    if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << "\n"
                      << p.readAllStandardError().toStdString();
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

inline QString numbersFilter(int w, int h, int fps, double seconds)
{
    return QStringLiteral("color=black:s=%1x%2:r=%3:d=%4,"
                          "geq=lum='if(lt(Y,H/4),255*mod(floor(N/pow(2,floor(X*10/W))),2),128)':cb=128:cr=128")
        .arg(w).arg(h).arg(fps).arg(seconds);
}

inline QString toneSource(double seconds, int rate)
{
    return QStringLiteral("aevalsrc=0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t):s=%1:d=%2").arg(rate).arg(seconds);
}

// The path of a clip by name, made on first use.
inline QString clip(const QString &name)
{
    static const QString dir = freshFolder(QStringLiteral("media-clips"));
    static QMap<QString, QString> made;
    if (made.contains(name))
        return made[name];
    const QString path = dir + "/" + name;
    const QStringList quiet = {"-v", "error", "-y"};
    const QStringList h264 = {"-c:v", "libx264", "-preset", "veryfast", "-g", "12", "-crf", "16",
                              "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k"};
    const QStringList vp9 = {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "2M",
                             "-g", "12", "-c:a", "libopus"};
    bool ok = false;
    if (name == "a43.mp4") {
        ok = run("ffmpeg", quiet + QStringList{"-f", "lavfi", "-i", numbersFilter(320, 240, 25, 4), "-f", "lavfi",
                                               "-i", toneSource(4, 44100)} + h264 + QStringList{path});
    } else if (name == "b169.mov") {
        ok = run("ffmpeg", quiet + QStringList{"-f", "lavfi", "-i", numbersFilter(384, 216, 30, 3), "-f", "lavfi",
                                               "-i", toneSource(3, 48000)} + h264 + QStringList{path});
    } else if (name == "c169.mkv") {
        ok = run("ffmpeg", quiet + QStringList{"-f", "lavfi", "-i", numbersFilter(384, 216, 25, 3), "-f", "lavfi",
                                               "-i", toneSource(3, 48000)} + vp9 + QStringList{path});
    } else if (name == "unknown.mkv") {
        // Written to a pipe, the file carries no length.
        ok = run("ffmpeg", quiet + QStringList{"-f", "lavfi", "-i", numbersFilter(384, 216, 25, 2)} + vp9 +
                               QStringList{"-f", "matroska", "pipe:1"},
                 nullptr, path);
    } else if (name == "cut.mkv" || name == "cut.mp4") {
        QFile whole(clip(name == "cut.mkv" ? "c169.mkv" : "a43.mp4"));
        QFile cut(path);
        ok = whole.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly) &&
             cut.write(whole.read(whole.size() / 2)) > 0;
    } else if (name == "rot.mp4") {
        // A landscape picture tagged to be turned a quarter, as phones store
        // portrait video; red marks its top-left corner.
        // (ffmpeg writes the tag only when copying the stream.)
        const QString plain = dir + "/rot-plain.mp4";
        ok = run("ffmpeg", quiet + QStringList{"-f", "lavfi", "-i",
                                               "color=blue:s=320x180:d=1,drawbox=x=0:y=0:w=160:h=90:color=red:t=fill"} +
                               h264 + QStringList{plain}) &&
             run("ffmpeg", quiet + QStringList{"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", path});
    } else if (name == "red720.mp4") {
        // BT.709 red with the colour tags stripped.
        ok = run("ffmpeg", quiet + QStringList{"-f", "lavfi", "-i", "color=red:s=1280x720:d=1", "-vf",
                                               "scale=out_color_matrix=bt709:out_range=tv"} + h264 +
                               QStringList{"-bsf:v", "h264_metadata=colour_primaries=2:transfer_characteristics=2:"
                                                     "matrix_coefficients=2", path});
    } else if (name == "tone440.mp4") {
        // 31 s of a 440 Hz tone, 48 kHz stereo AAC, under a small picture.
        ok = run("ffmpeg", quiet + QStringList{"-f", "lavfi", "-i", numbersFilter(160, 96, 30, 31), "-f", "lavfi",
                                               "-i", "aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t):s=48000:d=31"} +
                               h264 + QStringList{path});
    } else if (name == "p50.mp4") {
        ok = run("ffmpeg", quiet + QStringList{"-f", "lavfi", "-i", numbersFilter(384, 216, 50, 2)} + h264 +
                               QStringList{path});
    } else if (name == "vfr.mp4") {
        // 30 fps for a second, then every third frame: 10 fps. The numbers
        // are the 30 fps ones, so frame n stands at n / 30 s.
        ok = run("ffmpeg", quiet + QStringList{"-f", "lavfi", "-i", numbersFilter(384, 216, 30, 2), "-vf",
                                               "select='lt(n,30)+not(mod(n,3))'", "-fps_mode", "vfr"} + h264 +
                               QStringList{path});
    } else if (name.startsWith("numbers-")) {
        // "numbers-WxH.mp4": one second at 30 fps, H.264, no sound.
        const QStringList size = name.mid(8).section('.', 0, 0).split('x');
        ok = run("ffmpeg", quiet + QStringList{"-f", "lavfi", "-i", numbersFilter(size[0].toInt(), size[1].toInt(),
                                                                                 30, 1)} + h264 + QStringList{path});
    } else if (name == "surround.mkv") {
        // Sound only, 5.1, the tone in the centre channel alone.
        ok = run("ffmpeg", quiet + QStringList{"-f", "lavfi", "-i",
                                               "aevalsrc=0|0|0.5*sin(2*PI*1000*t)|0|0|0:c=5.1:s=48000:d=2",
                                               "-c:a", "pcm_s16le", path});
    } else {
        ADD_FAILURE() << "no such clip " << name.toStdString();
    }
    if (!ok)
        return {};
    made[name] = path;
    return path;
}

// ffprobe's length of the file, or NaN when it gives none.
inline double probedDuration(const QString &path)
{
    QByteArray out;
    if (!run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", path}, &out))
        return NAN;
    bool ok = false;
    const double d = QString::fromLatin1(out).trimmed().toDouble(&ok);
    return ok ? d : NAN;
}

// The burnt-in frame number, or -1 when the picture holds none.
inline int frameNumber(const QImage &image)
{
    if (image.isNull())
        return -1;
    int n = 0;
    for (int k = 0; k < 10; ++k) {
        const int x = int((k + 0.5) * image.width() / 10);
        if (qGray(image.pixel(x, image.height() / 8)) > 128)
            n |= 1 << k;
    }
    return n;
}

// Waits for something another thread makes true; the deadline only guards
// against a hang.
inline bool waitFor(const std::function<bool()> &done, std::chrono::seconds guard = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + guard;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace tvx::test::media
