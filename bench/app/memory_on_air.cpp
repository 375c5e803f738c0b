// The application's memory on air, beside the ffmpeg command line doing the
// same encodes in the same run: the Release application, offscreen, on air
// at 1080p30 to two destinations on a local nginx-rtmp, recording the
// programme; ffmpeg encodes the same two H.264 + AAC outputs (the stream's,
// sent to its own two destinations, and the recording's) from a black
// 1080p30 picture and silence, as the application's empty programme is.
// Both resident sizes are sampled every 10 s and printed each minute.
//   TVX_BENCH_SECONDS  the run's length (60 by default; the soak is 600)
//   TVX_BENCH_PEER=0   the application alone
//   TVX_APP_WRAPPER    a tool to run the application under (heaptrack)
// Run on cores 0-4 (memory, not speed): taskset -c 0-4 bench_app_memory_on_air

#include "AppUnderTest.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QUuid>

#include <cstdio>
#include <vector>

using namespace tvx;

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kFps = 30, kVideoKbps = 6000, kAudioKbps = 128, kKeyframeSeconds = 2;

int seconds()
{
    const int s = qEnvironmentVariableIntValue("TVX_BENCH_SECONDS");
    return s > 0 ? s : 60;
}

QJsonObject destination(const QString &name, const QUuid &id, quint16 port)
{
    return {{"id", id.toString(QUuid::WithoutBraces).toUpper()},
            {"name", name},
            {"platform", "custom"},
            {"format", "horizontal"},
            {"enabled", true},
            {"url", QStringLiteral("rtmp://127.0.0.1:%1/live").arg(port)}};
}

// The show: two 16:9 destinations and the 16:9 recording, nothing else.
void prepareShow(const bench::AppHome &home, quint16 rtmpPort)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    QJsonObject stream{{"width", kWidth},
                       {"height", kHeight},
                       {"fps", kFps},
                       {"videoKbps", kVideoKbps},
                       {"audioKbps", kAudioKbps},
                       {"keyframeSeconds", kKeyframeSeconds},
                       {"bitrateMode", "fixed"},
                       {"autoReconnect", true},
                       {"recordHorizontal", true},
                       {"recordVertical", false},
                       {"recordContainer", "mov"},
                       {"recordFolder", home.root + "/gravacoes"},
                       {"destinations", QJsonArray{destination("Destino A", a, rtmpPort),
                                                   destination("Destino B", b, rtmpPort)}}};
    QDir().mkpath(home.root + "/gravacoes");
    home.putData("estado.json", QJsonDocument(QJsonObject{{"stream", stream}}).toJson());
    home.putData("chaves-transmissao.json",
                 QJsonDocument(QJsonObject{{a.toString(QUuid::WithoutBraces).toUpper(), "tvx-a"},
                                           {b.toString(QUuid::WithoutBraces).toUpper(), "tvx-b"}})
                     .toJson());
}

// ffmpeg's same work: the stream's encode to two destinations and the
// recording's own encode, with the application's settings for each.
QStringList ffmpegArguments(quint16 rtmpPort, const QString &folder)
{
    auto video = [](const char *preset, int kbps) {
        return QStringList{"-c:v", "libx264", "-preset", preset, "-tune", "zerolatency", "-b:v",
                           QString::number(kbps) + "k", "-maxrate", QString::number(kbps * 3 / 2) + "k", "-bufsize",
                           QString::number(kbps * 3 / 2) + "k", "-g", QString::number(kFps * kKeyframeSeconds), "-bf",
                           "0", "-c:a", "aac", "-b:a", QString::number(kAudioKbps) + "k"};
    };
    const QString size = QStringLiteral("%1x%2").arg(kWidth).arg(kHeight);
    QStringList args{"-hide_banner", "-loglevel", "error", "-nostdin",
                     "-re", "-f", "lavfi", "-i", QStringLiteral("color=c=black:s=%1:r=%2").arg(size).arg(kFps),
                     "-re", "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo",
                     "-filter_complex", "[0:v]format=yuv420p,split=2[s][r]"};
    args << "-map" << "[s]" << "-map" << "1:a" << video("veryfast", kVideoKbps) << "-flags" << "+global_header"
         << "-f" << "tee"
         << QStringLiteral("[f=flv]rtmp://127.0.0.1:%1/live/ff-a|[f=flv]rtmp://127.0.0.1:%1/live/ff-b").arg(rtmpPort);
    args << "-map" << "[r]" << "-map" << "1:a" << video("superfast", std::max(2 * kVideoKbps, 10000)) << "-y"
         << folder + "/ffmpeg.mov";
    return args;
}

struct Sample {
    int second;
    double app;
    double ffmpeg;
};

void printMinute(const std::vector<Sample> &samples)
{
    const Sample &s = samples.back();
    std::printf("%6d s  aplicativo %7.1f MiB   ffmpeg %7.1f MiB   razão %.2f\n", s.second, s.app, s.ffmpeg,
                s.ffmpeg > 0 ? s.app / s.ffmpeg : 0.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    test::NginxPeer nginx;
    if (!bench::startNginx(nginx))
        return 0;
    const QString folder = test::freshFolder("memoria-no-ar");
    bench::AppHome home(folder);
    prepareShow(home, nginx.rtmpPort);
    bench::AppUnderTest tavrixel(home);
    if (!tavrixel.start()) {
        std::fputs("the application did not start\n", stderr);
        return 1;
    }
    if (!tavrixel.action("live_start").value("ok").toBool() || !tavrixel.action("rec_toggle").value("ok").toBool()) {
        std::fputs("going live or recording was refused\n", stderr);
        return 1;
    }
    QProcess ffmpeg;
    if (qEnvironmentVariable("TVX_BENCH_PEER") != "0") {
        ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ffmpeg.setStandardOutputFile(QProcess::nullDevice());
        ffmpeg.start(test::findProgram("ffmpeg"), ffmpegArguments(nginx.rtmpPort, folder));
        ffmpeg.waitForStarted(10000);
    }

    std::vector<Sample> samples;
    QElapsedTimer clock;
    clock.start();
    for (int second = 10; second <= seconds(); second += 10) {
        while (clock.elapsed() < qint64(second) * 1000)
            QThread::msleep(200);
        samples.push_back({second, bench::residentMiB(tavrixel.pid()),
                           ffmpeg.state() == QProcess::Running ? bench::residentMiB(ffmpeg.processId()) : -1});
        if (second % 60 == 0 || second == seconds())
            printMinute(samples);
        if (!tavrixel.running())
            break;
    }

    int status = 0;
    const QByteArray live = tavrixel.get("/api/state/live"), rec = tavrixel.get("/api/state/rec");
    const QByteArray health = tavrixel.get("/api/state/health");
    std::printf("no fim: live=%s rec=%s saúde=%s\n", live.constData(), rec.constData(), health.constData());
    const bool held = live == "true" && rec == "true";
    if (ffmpeg.state() == QProcess::Running) {
        ::kill(pid_t(ffmpeg.processId()), SIGINT);
        ffmpeg.waitForFinished(30000);
    }
    tavrixel.action("rec_toggle");
    tavrixel.action("rec_toggle");
    tavrixel.action("live_stop");
    if (!tavrixel.stop())
        std::fputs("the application did not end on SIGTERM\n", stderr), status = 1;
    for (const QFileInfo &file : QDir(folder + "/gravacoes").entryInfoList(QDir::Files))
        std::printf("gravação %s: %.1f MiB\n", qPrintable(file.fileName()), file.size() / 1048576.0);
    QDir(nginx.folder + "/rec").removeRecursively();
    return held ? status : 1;
}
