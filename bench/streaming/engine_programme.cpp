// The programme engine, each figure beside the ffmpeg command line doing the
// same work in the same run. Run pinned: taskset -c 0,1 bench_streaming_engine_programme
//  - VideoTick: one video tick at 1080p (scale or copy, fade blend, burn-in of
//    a lower third), hand-driven clock; median and p99.
//  - OnAir16x9: the whole 16:9 path in real time (test source, lower third
//    burnt in, H.264 veryfast 6 Mbit/s + AAC to nginx, and the 16:9
//    recording): CPU per frame, late ticks, drops; then ffmpeg's testsrc2 +
//    overlay + libx264 veryfast + aac to nginx plus its recording.
//  - FourEncodes: both streams and both recordings at once, paced at 30 fps:
//    frames each output kept and dropped; then ffmpeg with the same four
//    encodes as fast as it goes.
//  - ThreeDestinations: the 16:9 encode to RTMP and RTMPS (through nginx's
//    TLS front) and the 9:16 one to RTMP, recording the 16:9 programme to
//    QuickTime, a cut every 30 s, beside one ffmpeg doing the same encodes
//    from a test picture in real time to the same server. Per output: the
//    pictures made against those expected, those lost, and the longest gap
//    between pictures, read back from nginx's recording of each stream and
//    from each file; the engine's own counters beside them. ffmpeg is stopped
//    when the engine's run ends: what it had not made by then is lost.
//    TVX_BENCH_BUSY=N runs N busy loops for the length of the run;
//    TVX_BENCH_SECONDS sets its length (30 s by default); TVX_BENCH_FFMPEG=0
//    leaves ffmpeg out, to see the engine with the machine to itself.
//  - GoLiveBlock: how long the controlling thread is held by starting the
//    16:9 publisher, then the 16:9 and 9:16 ones, by stopping them, and by
//    starting (as the controller does, opened on the engine's thread) and
//    stopping a recording, with the programme running.
// TVX_BENCH_SECONDS sets the real-time runs' length (60 s by default).

#include "../graphics/BenchSupport.h"
#include "../../tests/streaming/RtmpTestPeer.h"

#include "core/LTStyle.h"
#include "devices/FrameSlot.h"
#include "graphics/Frame.h"
#include "graphics/renderer/GraphicsBus.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"
#include "streaming/StreamEngine.h"
#include "streaming/TestSource.h"

#include "BenchMain.h"
#include "BusyLoops.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <csignal>
#include <map>
#include <thread>

#include <sys/resource.h>

using namespace tvx;

namespace {

int seconds(int fallback = 60)
{
    const int s = qEnvironmentVariableIntValue("TVX_BENCH_SECONDS");
    return s > 0 ? s : fallback;
}

void lowerThird(Renderer &renderer)
{
    renderer.write([](GraphicsState &s) {
        s.lowerTitle = QStringLiteral("Mariana Albuquerque");
        s.lowerSubtitle = QStringLiteral("Repórter • Esporte Clube São José");
        s.lowerStyle = LTStyle::presets().front();
        s.lowerStyle.shadow = true;
        s.lower = Fade{1, 1, 0, 0};
    });
}

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Home {
    QTemporaryDir dir;
    Home()
    {
        qputenv("TVX_TEST_HOME", dir.path().toUtf8());
        qputenv("XDG_STATE_HOME", dir.path().toUtf8());
    }
};

Home &home()
{
    static Home h;
    return h;
}

void BM_VideoTick(benchmark::State &state, int sourceWidth, int sourceHeight, bool fade)
{
    ensureGuiApp();
    ManualClock clock(100);
    Renderer renderer(clock, showLayers());
    lowerThird(renderer);
    StreamEngine engine(renderer);
    StreamEngine::VideoConfig c;
    engine.configure(c);
    auto a = std::make_shared<FrameSlot>(), b = std::make_shared<FrameSlot>();
    a->set(TestSource::picture(sourceWidth, sourceHeight, 1));
    b->set(TestSource::picture(sourceWidth, sourceHeight, 50));
    engine.setProgram(a, 0);
    engine.setProgram(b, fade ? 1e9 : 0); // a fade that never ends: every tick blends
    std::vector<double> ms;
    for (auto _ : state) {
        clock.advance(1.0 / 30); // a new graphics render every tick, as on air
        QElapsedTimer t;
        t.start();
        engine.runVideoTick();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    state.counters["median_ms"] = quantile(ms, 0.5);
    state.counters["p99_ms"] = quantile(ms, 0.99);
}

struct Ffmpeg {
    double cpuPerFrame = -1;
    double fps = -1;
};

Ffmpeg runFfmpeg(const QStringList &args, int frames)
{
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer wall;
    wall.start();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(test::findProgram("ffmpeg"), args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return {};
    Ffmpeg r;
    r.cpuPerFrame = (cpuSeconds(RUSAGE_CHILDREN) - before) / frames;
    r.fps = frames / (wall.nsecsElapsed() / 1e9);
    return r;
}

// The lower third as the command line overlays it: the bus frame as a PNG.
QString overlayPng(Renderer &renderer, const QString &folder)
{
    const auto frame = renderer.bus().frame(1920, 1080);
    const QString path = folder + "/overlay.png";
    frame->constImage().save(path);
    return path;
}

// The application, its folders and a local RTMP server for a run that goes
// on air; false, the run skipped, without nginx.
bool setUpOnAir(benchmark::State &state, test::NginxPeer &nginx)
{
    ensureGuiApp();
    home();
    if (test::NginxPeer::available() && nginx.start())
        return true;
    state.SkipWithError("nginx with the RTMP module is needed");
    return false;
}

// The programme on air as the application runs it: the system clock, the
// lower third burnt in, a 1080p30 test picture with a tone for its sound.
struct OnAirProgramme {
    Renderer renderer{MediaClock::system(), showLayers()};
    StreamEngine engine{renderer};
    StreamSettings settings;
    std::unique_ptr<TestSource> source;

    OnAirProgramme()
    {
        lowerThird(renderer);
        AudioChannel tone;
        tone.deviceID = QStringLiteral("teste:tom");
        settings.channels = {tone};
        engine.applySettings(settings);
        source = std::make_unique<TestSource>(1920, 1080, 30, &engine.mixer(), QStringLiteral("teste:tom"));
        source->start();
        engine.start();
        engine.setProgram(source->slot(), 0);
    }
    ~OnAirProgramme() { stop(); }
    // Ends the recording (its file complete), the streams and the programme.
    void stop()
    {
        if (stopped)
            return;
        stopped = true;
        engine.stopRecording(nullptr);
        engine.waitForRecordings(60000);
        engine.stopOutputs();
        engine.stop();
        source->stop();
    }
    bool stopped = false;
};

void BM_OnAir16x9(benchmark::State &state)
{
    test::NginxPeer nginx;
    if (!setUpOnAir(state, nginx))
        return;
    const int secs = seconds();
    for (auto _ : state) {
        OnAirProgramme programme;
        StreamEngine &engine = programme.engine;
        const StreamSettings &s = programme.settings;
        const auto endpoint = RTMPEndpoint::parse(QString("rtmp://127.0.0.1:%1/live").arg(nginx.rtmpPort), "t");
        engine.startPublisher(QUuid::createUuid(), "bench", *endpoint, StreamFormat::horizontal, s, {});
        QString error;
        engine.startRecording(home().dir.path() + "/h.mov", {}, s, &error);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        engine.takeVideoStats();
        const qint64 frames0 = engine.renderedFrames();
        const double cpu0 = cpuSeconds(RUSAGE_SELF);
        std::this_thread::sleep_for(std::chrono::seconds(secs));
        const double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
        const qint64 frames = engine.renderedFrames() - frames0;
        const auto video = engine.takeVideoStats();
        const auto stream = engine.outputStats(StreamEngine::Output::streamH);
        const auto record = engine.outputStats(StreamEngine::Output::recordH);
        const auto stats = engine.publisherStats();
        programme.stop();
        state.counters["fps"] = double(frames) / secs;
        state.counters["cpu_ms_per_frame"] = cpu * 1000 / double(std::max<qint64>(frames, 1));
        state.counters["tick_avg_ms"] = video.avgMs;
        state.counters["tick_max_ms"] = video.maxMs;
        state.counters["late"] = video.late;
        state.counters["stream_drops"] = double(stream.dropped);
        state.counters["send_drops"] = double(stats.empty() ? 0 : stats.begin()->second.dropped);
        state.counters["record_drops"] = double(record.dropped);

        const QString png = overlayPng(programme.renderer, home().dir.path());
        const int ffFrames = secs * 30;
        const Ffmpeg ff = runFfmpeg(
            {"-v", "error", "-y", "-re", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-f", "lavfi", "-i",
             "sine=frequency=1000:sample_rate=48000", "-i", png, "-filter_complex",
             "[0:v][2:v]overlay,format=yuv420p,split[a][b]", "-map", "[a]", "-map", "1:a", "-frames:v",
             QString::number(ffFrames), "-c:v", "libx264", "-preset", "veryfast", "-tune", "zerolatency", "-b:v",
             "6000k", "-maxrate", "9000k", "-bufsize", "9000k", "-g", "60", "-bf", "0", "-c:a", "aac", "-b:a", "160k",
             "-ar", "48000", "-ac", "2", "-f", "flv", QString("rtmp://127.0.0.1:%1/live/ff").arg(nginx.rtmpPort), "-map",
             "[b]", "-map", "1:a", "-frames:v", QString::number(ffFrames), "-c:v", "libx264", "-preset", "superfast",
             "-tune", "zerolatency", "-b:v", "12000k", "-maxrate", "18000k", "-bufsize", "18000k", "-g", "60", "-bf",
             "0", "-c:a", "aac", "-b:a", "192k", "-ar", "48000", "-ac", "2", home().dir.path() + "/ff.mov"},
            ffFrames);
        state.counters["ffmpeg_cpu_ms_per_frame"] = ff.cpuPerFrame * 1000;
    }
}

void BM_FourEncodes(benchmark::State &state)
{
    test::NginxPeer nginx;
    if (!setUpOnAir(state, nginx))
        return;
    const int secs = std::min(seconds(), 30);
    for (auto _ : state) {
        Renderer renderer{MediaClock::system(), showLayers()};
        lowerThird(renderer);
        StreamEngine engine(renderer);
        StreamSettings s;
        s.recordVertical = true;
        engine.applySettings(s);
        TestSource source(1920, 1080, 30, &engine.mixer(), QStringLiteral("teste:tom"));
        source.start();
        engine.start();
        engine.setProgram(source.slot(), 0);
        for (const auto &[format, key] : {std::pair{StreamFormat::horizontal, "h"}, std::pair{StreamFormat::vertical, "v"}}) {
            const auto endpoint = RTMPEndpoint::parse(QString("rtmp://127.0.0.1:%1/live").arg(nginx.rtmpPort), key);
            engine.startPublisher(QUuid::createUuid(), key, *endpoint, format, s, {});
        }
        QString error;
        engine.startRecording(home().dir.path() + "/h4.mov", home().dir.path() + "/v4.mov", s, &error);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        engine.takeVideoStats();
        const qint64 frames0 = engine.renderedFrames();
        using Output = StreamEngine::Output;
        const Output outputs[] = {Output::streamH, Output::streamV, Output::recordH, Output::recordV};
        const char *names[] = {"stream_h", "stream_v", "record_h", "record_v"};
        StreamEngine::OutputStats before[4];
        for (int i = 0; i < 4; ++i)
            before[i] = engine.outputStats(outputs[i]);
        std::this_thread::sleep_for(std::chrono::seconds(secs));
        const double frames = double(engine.renderedFrames() - frames0);
        StreamEngine::OutputStats after[4];
        for (int i = 0; i < 4; ++i)
            after[i] = engine.outputStats(outputs[i]);
        const auto video = engine.takeVideoStats();
        engine.stopRecording(nullptr);
        engine.waitForRecordings(30000);
        engine.stopOutputs();
        engine.stop();
        source.stop();
        state.counters["composed_fps"] = frames / secs;
        state.counters["late"] = video.late;
        for (int i = 0; i < 4; ++i) {
            state.counters[std::string(names[i]) + "_fps"] = double(after[i].encoded - before[i].encoded) / secs;
            state.counters[std::string(names[i]) + "_drops"] = double(after[i].dropped - before[i].dropped);
        }

        // The same four encodes as fast as they go: the streams to nginx, the
        // recordings to files, the lower third overlaid as the engine burns it in.
        const int ffFrames = 600;
        const QString png = overlayPng(renderer, home().dir.path());
        auto encode = [&](const QString &label, const char *preset, const char *kbps, const char *format,
                          const QString &out) {
            return QStringList{"-map", label, "-c:v", "libx264", "-preset", preset, "-tune", "zerolatency", "-b:v",
                               kbps, "-g", "60", "-bf", "0", "-frames:v", QString::number(ffFrames), "-f", format, out};
        };
        const QString rtmp = QString("rtmp://127.0.0.1:%1/live/").arg(nginx.rtmpPort);
        QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-i", png,
                         "-filter_complex",
                         "[0:v][1:v]overlay,format=yuv420p,split=3[h1][h2][hv];"
                         "[hv]scale=1080:608,pad=1080:1920:0:503,split[v1][v2]"};
        args << encode("[h1]", "veryfast", "6000k", "flv", rtmp + "ffh") << encode("[v1]", "veryfast", "4500k", "flv", rtmp + "ffv")
             << encode("[h2]", "superfast", "12000k", "mov", home().dir.path() + "/ffh4.mov")
             << encode("[v2]", "superfast", "9000k", "mov", home().dir.path() + "/ffv4.mov");
        state.counters["ffmpeg_fps"] = runFfmpeg(args, ffFrames).fps;
    }
}

// The video pictures of a file, the time from its first to its last, and
// the longest time between two of them.
struct Pictures {
    int count = 0;
    double spanS = 0;
    double longestGapMs = 0;
    // At 30 a second, those its span should hold.
    int expected() const { return count ? int(std::lround(spanS * 30)) + 1 : 0; }
};

Pictures picturesOf(const QString &file)
{
    QProcess p;
    p.start(test::findProgram("ffprobe"), {"-v", "error", "-select_streams", "v", "-show_entries", "packet=pts_time",
                                           "-of", "csv=p=0", file});
    p.waitForFinished(120000);
    std::vector<double> times;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            times.push_back(line.trimmed().toDouble());
    std::sort(times.begin(), times.end());
    Pictures r;
    r.count = int(times.size());
    if (times.empty())
        return r;
    r.spanS = times.back() - times.front();
    for (size_t i = 1; i < times.size(); ++i)
        r.longestGapMs = std::max(r.longestGapMs, (times[i] - times[i - 1]) * 1000);
    return r;
}

// The engine's encode of a version as libx264 options: its preset, rate,
// one-and-a-half times the rate over a one-second window, a keyframe every
// 2 s, no B-frames.
QStringList x264Like(const char *preset, int kbps)
{
    const QString peak = QString::number(kbps * 3 / 2) + "k";
    return {"-c:v", "libx264", "-preset", preset, "-tune", "zerolatency", "-b:v", QString::number(kbps) + "k",
            "-maxrate", peak, "-bufsize", peak, "-g", "60", "-bf", "0", "-forced-idr", "1"};
}

QStringList aacLike(int kbps)
{
    return {"-c:a", "aac", "-b:a", QString::number(kbps) + "k", "-ar", "48000", "-ac", "2"};
}

// One ffmpeg doing the engine's three encodes in real time until told to
// stop: 16:9 to `rtmp`/ffh and `rtmps`/ffhs, 9:16 to `rtmp`/ffv, the 16:9
// recording to `file`; the 9:16 picture laid out as the engine's default.
QStringList threeDestinationsArgs(const QString &png, const QString &rtmp, const QString &rtmps, const QString &file)
{
    QStringList args{"-v", "error", "-y", "-re", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-re", "-f",
                     "lavfi", "-i", "sine=frequency=1000:sample_rate=48000", "-i", png, "-filter_complex",
                     "[0:v][2:v]overlay,format=yuv420p,split=3[h][r][hv];"
                     "[hv]scale=1080:608,pad=1080:1920:0:502:color=0x0D0F1A[v]"};
    args << "-map" << "[h]" << "-map" << "1:a" << x264Like("veryfast", 6000) << aacLike(160) << "-flags"
         << "+global_header" << "-f" << "tee" << QString("[f=flv]%1/ffh|[f=flv]%2/ffhs").arg(rtmp, rtmps);
    args << "-map" << "[v]" << "-map" << "1:a" << x264Like("veryfast", 4500) << aacLike(160) << "-f" << "flv"
         << rtmp + "/ffv";
    args << "-map" << "[r]" << "-map" << "1:a" << x264Like("superfast", 12000) << aacLike(192) << file;
    return args;
}

void printPictures(const char *output, const Pictures &p, int expected)
{
    std::printf("  %-22s %8d %9d %6d %10.0f\n", output, p.count, expected, std::max(0, expected - p.count),
                p.longestGapMs);
}

void BM_ThreeDestinations(benchmark::State &state)
{
    test::NginxPeer nginx;
    if (!setUpOnAir(state, nginx))
        return;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(nginx.caCertificate()));
    QSslConfiguration::setDefaultConfiguration(tls);
    const int secs = seconds(30);
    const QString rtmp = QString("rtmp://127.0.0.1:%1/live").arg(nginx.rtmpPort);
    const QString rtmps = QString("rtmps://127.0.0.1:%1/live").arg(nginx.tlsPort);
    const QString file = home().dir.path() + "/three.mov", ffFile = home().dir.path() + "/ff-three.mov";
    using Output = StreamEngine::Output;
    const Output outputs[] = {Output::streamH, Output::streamV, Output::recordH};
    const char *names[] = {"stream_h", "stream_v", "record"};
    StreamEngine::OutputStats before[3], after[3];
    std::map<QUuid, StreamEngine::PublisherStats> sends;
    const QUuid ids[] = {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
    double ffSeconds = 0;
    const bool withFfmpeg = qEnvironmentVariable("TVX_BENCH_FFMPEG") != "0";
    for (auto _ : state) {
        OnAirProgramme programme;
        StreamEngine &engine = programme.engine;
        TestSource other(1280, 720, 30, nullptr, QString());
        other.start();
        const StreamSettings &s = programme.settings;
        engine.startPublisher(ids[0], "h", *RTMPEndpoint::parse(rtmp, "h"), StreamFormat::horizontal, s, {});
        engine.startPublisher(ids[1], "hs", *RTMPEndpoint::parse(rtmps, "hs"), StreamFormat::horizontal, s, {});
        engine.startPublisher(ids[2], "v", *RTMPEndpoint::parse(rtmp, "v"), StreamFormat::vertical, s, {});
        engine.waitForOpenings();
        QString error;
        engine.startRecording(file, {}, s, &error);

        QProcess ffmpeg;
        ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (withFfmpeg)
            ffmpeg.start(test::findProgram("ffmpeg"),
                         threeDestinationsArgs(overlayPng(programme.renderer, home().dir.path()), rtmp, rtmps, ffFile));
        QElapsedTimer ffWall;
        ffWall.start();

        std::this_thread::sleep_for(std::chrono::seconds(2));
        engine.takeVideoStats();
        for (int i = 0; i < 3; ++i)
            before[i] = engine.outputStats(outputs[i]);
        const qint64 frames0 = engine.renderedFrames();
        double load = 0, frames = 0;
        int loadSamples = 0;
        {
            const BusyLoops busy(qEnvironmentVariableIntValue("TVX_BENCH_BUSY"));
            for (int t = 0; t < secs; ++t) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                if (t % 30 == 29)
                    engine.setProgram(t % 60 == 29 ? other.slot() : programme.source->slot(), 0);
                double avg[1] = {0};
                if (getloadavg(avg, 1) == 1) {
                    load += avg[0];
                    ++loadSamples;
                }
            }
            for (int i = 0; i < 3; ++i)
                after[i] = engine.outputStats(outputs[i]);
            frames = double(engine.renderedFrames() - frames0);
            if (withFfmpeg)
                ::kill(pid_t(ffmpeg.processId()), SIGINT);
            ffSeconds = ffWall.nsecsElapsed() / 1e9;
        }
        const auto video = engine.takeVideoStats();
        sends = engine.publisherStats();
        if (withFfmpeg && !ffmpeg.waitForFinished(60000))
            ffmpeg.kill();
        if (withFfmpeg)
            ffmpeg.waitForFinished();
        state.counters["load_avg"] = loadSamples ? load / loadSamples : 0;
        state.counters["composed_fps"] = frames / secs;
        state.counters["late_ticks"] = video.late;
    }
    // The publishers' sessions end, and nginx closes its recordings of them.
    nginx.stop();

    std::printf("ThreeDestinations, %d s (ffmpeg %.1f s), %d busy loops\n", secs, ffSeconds,
                qEnvironmentVariableIntValue("TVX_BENCH_BUSY"));
    std::printf("  the engine's encoders and recording (over the %d s):\n", secs);
    std::printf("  %-22s %8s %9s %6s %8s\n", "output", "encoded", "expected", "lost", "yielded");
    for (int i = 0; i < 3; ++i)
        std::printf("  %-22s %8llu %9d %6llu %8llu\n", names[i],
                    static_cast<unsigned long long>(after[i].encoded - before[i].encoded), secs * 30,
                    static_cast<unsigned long long>(after[i].dropped - before[i].dropped),
                    static_cast<unsigned long long>(after[i].yielded - before[i].yielded));
    std::printf("  sent: h dropped %llu, hs dropped %llu, v dropped %llu\n",
                static_cast<unsigned long long>(sends[ids[0]].dropped),
                static_cast<unsigned long long>(sends[ids[1]].dropped),
                static_cast<unsigned long long>(sends[ids[2]].dropped));
    std::printf("  as received (nginx's recordings) and written (whole runs; ffmpeg expected by its wall time):\n");
    std::printf("  %-22s %8s %9s %6s %10s\n", "output", "pictures", "expected", "lost", "gap_ms");
    for (const auto &[label, stream] : {std::pair{"engine rtmp 16:9", "h"}, std::pair{"engine rtmps 16:9", "hs"},
                                        std::pair{"engine rtmp 9:16", "v"}}) {
        const Pictures p = picturesOf(nginx.recording(stream));
        printPictures(label, p, p.expected());
    }
    const Pictures recorded = picturesOf(file);
    printPictures("engine recording", recorded, recorded.expected());
    const int ffExpected = int(ffSeconds * 30);
    for (int i = 0; i < 3; ++i)
        state.counters[std::string(names[i]) + "_lost"] = double(after[i].dropped - before[i].dropped);
    state.counters["record_file_gap_ms"] = recorded.longestGapMs;
    if (!withFfmpeg)
        return;
    for (const auto &[label, stream] : {std::pair{"ffmpeg rtmp 16:9", "ffh"}, std::pair{"ffmpeg rtmps 16:9", "ffhs"},
                                        std::pair{"ffmpeg rtmp 9:16", "ffv"}})
        printPictures(label, picturesOf(nginx.recording(stream)), ffExpected);
    printPictures("ffmpeg recording", picturesOf(ffFile), ffExpected);
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Waits (at most 20 s) until the formats' encoders are made.
void waitForEncoders(StreamEngine &engine, bool vertical)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000 && (!engine.videoBitrate(StreamFormat::horizontal)
                                   || (vertical && !engine.videoBitrate(StreamFormat::vertical))))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void BM_GoLiveBlock(benchmark::State &state)
{
    test::NginxPeer nginx;
    if (!setUpOnAir(state, nginx))
        return;
    double one = 0, two = 0, stop = 0, record = 0, unrecord = 0;
    int rounds = 0;
    for (auto _ : state) {
        Renderer renderer{MediaClock::system(), showLayers()};
        StreamEngine engine(renderer);
        StreamSettings s;
        engine.applySettings(s);
        TestSource source(1920, 1080, 30, &engine.mixer(), QString());
        source.start();
        engine.start();
        engine.setProgram(source.slot(), 0);
        const QString url = QString("rtmp://127.0.0.1:%1/live").arg(nginx.rtmpPort);
        QElapsedTimer t;
        t.start();
        engine.startPublisher(QUuid::createUuid(), "h", *RTMPEndpoint::parse(url, "h"), StreamFormat::horizontal, s, {});
        one += msSince(t);
        waitForEncoders(engine, false);
        engine.stopOutputs();
        t.start();
        engine.startPublisher(QUuid::createUuid(), "h", *RTMPEndpoint::parse(url, "h"), StreamFormat::horizontal, s, {});
        engine.startPublisher(QUuid::createUuid(), "v", *RTMPEndpoint::parse(url, "v"), StreamFormat::vertical, s, {});
        two += msSince(t);
        waitForEncoders(engine, true);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        t.start();
        engine.stopOutputs();
        stop += msSince(t);
        t.start();
        engine.startRecording(home().dir.path() + "/block.mov", {}, s, [](const QString &) {});
        record += msSince(t);
        engine.waitForOpenings();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        t.start();
        engine.stopRecording(nullptr);
        unrecord += msSince(t);
        engine.waitForRecordings(5000);
        engine.stop();
        ++rounds;
    }
    state.counters["start_16x9_ms"] = one / rounds;
    state.counters["start_both_ms"] = two / rounds;
    state.counters["stop_both_ms"] = stop / rounds;
    state.counters["start_rec_ms"] = record / rounds;
    state.counters["stop_rec_ms"] = unrecord / rounds;
}

} // namespace

BENCHMARK_CAPTURE(BM_VideoTick, copy_1080p_fade, 1920, 1080, true)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VideoTick, stretch_720p_fade, 1280, 720, true)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VideoTick, copy_1080p_cut, 1920, 1080, false)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VideoTick, stretch_720p_cut, 1280, 720, false)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnAir16x9)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_FourEncodes)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ThreeDestinations)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_GoLiveBlock)->Iterations(3)->Unit(benchmark::kSecond);

TVX_BENCHMARK_MAIN();
