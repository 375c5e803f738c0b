// The engine on air against nginx: two destinations (RTMP and RTMPS), both
// picture formats recorded, and the adaptive bitrate behind a throttled link,
// in real time (long: about a minute each); and the first second on air, with
// the engine's clock driven by hand.

#include "streaming/StreamEngine.h"

#include "devices/FrameSlot.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"
#include "streaming/StreamLog.h"
#include "streaming/TestSource.h"

#include "HeldOpening.h"
#include "MediaCheck.h"
#include "NoiseSource.h"
#include "RtmpTestPeer.h"
#include "ThrottleProxy.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

using namespace tvx;
using namespace tvx::test;
using State = RTMPPublisherState;

namespace {

// Adds the peer's CA to Qt's process-wide default TLS configuration. New Qt TLS sockets start from
// that default, so this has to run before the RTMPS publisher starts; the change stays in force
// for the rest of the process.
void trustTestCA(const QString &caFile)
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(QSslCertificate::fromPath(caFile));
    QSslConfiguration::setDefaultConfiguration(conf);
}

// Counts reports of the Live state, not destinations: one that drops and comes back can add to the
// count twice, which is why the waits ask for "at least". The counter is atomic so that reports
// may arrive on another thread.
struct LiveFlags {
    std::atomic<int> live{0};
    std::function<void(const State &)> watch()
    {
        return [this](const State &s) {
            if (s.kind == State::Live)
                ++live;
        };
    }
};

// Polls every 50 ms against the steady clock, so a change of the wall clock does not stretch or
// cut the wait. With 0 seconds the loop is passed over and the condition is tested once.
bool waitUntil(const std::function<bool()> &done, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(qint64(seconds * 1000));
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One more look after the deadline, for a condition that came true during the last sleep.
    return done();
}

// Returns the first stream of that codec type. With none it returns an empty object, whose fields
// read as empty strings and zeros, so the caller's expectations fail on the values instead of on a
// missing stream.
QJsonObject streamOf(const QJsonObject &probe, const QString &type)
{
    for (const QJsonValue &v : probe.value("streams").toArray())
        if (v.toObject().value("codec_type").toString() == type)
            return v.toObject();
    return {};
}

// Decodes the whole file and throws the output away; at this log level only errors reach stderr,
// so an empty result means none was reported. A run that exits with a failure gets a fixed text,
// so it cannot pass for an empty result.
QString decodeErrors(const QString &file)
{
    const ProgramRun r = runProgram(findProgram("ffmpeg"), {"-v", "error", "-i", file, "-f", "null", "-"});
    return r.exitCode == 0 ? QString::fromUtf8(r.err).trimmed() : QStringLiteral("ffmpeg falhou");
}

// Gives each test its own nginx. A skip or a fatal failure in SetUp keeps the test body from
// running, so the bodies can rely on the server being up and ffprobe being there.
class EngineLive : public ::testing::Test {
protected:
    NginxPeer nginx;

    void SetUp() override
    {
        if (!NginxPeer::available() || findProgram("ffprobe").isEmpty())
            GTEST_SKIP() << "nginx with the RTMP module or ffprobe is not installed";
        ASSERT_TRUE(nginx.start()) << nginx.errorLog().toStdString();
    }
};

} // namespace

// Needs an optimised build and a machine that holds four 1080p encodes in
// real time beside the composition; on a loaded machine, or under the
// sanitizers, the recordings rightly give way to the streams and the frame
// counts cannot hold. scripts/test-realtime runs it.
TEST_F(EngineLive, DISABLED_SixtySecondsToTwoDestinationsWhileRecordingBothFormats)
{
    trustTestCA(nginx.caCertificate());
    Renderer renderer{MediaClock::system(), showLayers()};
    renderer.write([](GraphicsState &s) {
        s.crawlText = QStringLiteral("Tavrixel — teste de transmissão");
        s.crawl = Fade{1, 1, 0, 0};
    });
    StreamEngine engine(renderer);
    StreamSettings s;
    s.recordVertical = true;
    // This strip and the source below carry the same device ID, and sound is pushed to the mixer
    // under that ID; change one and the other has to follow.
    AudioChannel tone;
    tone.deviceID = QStringLiteral("teste:tom");
    s.channels = {tone};
    engine.applySettings(s);
    TestSource source(1920, 1080, 30, &engine.mixer(), QStringLiteral("teste:tom"));
    source.start();
    engine.start();
    engine.setProgram(source.slot(), 0);

    LiveFlags flags;
    // The stream keys "h" and "v" also name the server's recordings, which are fetched by them at
    // the end.
    const auto rtmp = RTMPEndpoint::parse(QString("rtmp://127.0.0.1:%1/live").arg(nginx.rtmpPort), "h");
    const auto rtmps = RTMPEndpoint::parse(QString("rtmps://127.0.0.1:%1/live").arg(nginx.tlsPort), "v");
    ASSERT_TRUE(rtmp && rtmps);
    // One destination per format, so each has a stream encode of its own; the two recordings
    // started below bring the number to four.
    engine.startPublisher(QUuid::createUuid(), "Horizontal", *rtmp, StreamFormat::horizontal, s, flags.watch());
    engine.startPublisher(QUuid::createUuid(), "Vertical", *rtmps, StreamFormat::vertical, s, flags.watch());
    // Recording begins only after both destinations are live, so the server's files cover the
    // whole recorded minute and somewhat more.
    ASSERT_TRUE(waitUntil([&] { return flags.live >= 2; }, 120)) << nginx.errorLog().toStdString();

    const QString folder = freshFolder("gravacoes");
    QString error;
    ASSERT_TRUE(engine.startRecording(folder + "/h.mov", folder + "/v.mov", s, &error)) << error.toStdString();
    // Reading these statistics also resets them. This result is dropped so that the reading after
    // the minute leaves out the start-up.
    engine.takeVideoStats();
    std::this_thread::sleep_for(std::chrono::seconds(60));
    using Output = StreamEngine::Output;
    // Taken before the stop, so the counts describe the minute on air and not the closing of the
    // files.
    const auto recordH = engine.outputStats(Output::recordH), recordV = engine.outputStats(Output::recordV);
    const auto streamH = engine.outputStats(Output::streamH), streamV = engine.outputStats(Output::streamV);
    // Incremented once for each closed file, possibly on another thread; it is compared only after
    // the wait below has succeeded.
    std::atomic<int> finished{0};
    engine.stopRecording([&](const QString &path, const QString &e, bool) {
        EXPECT_TRUE(e.isEmpty()) << path.toStdString() << ": " << e.toStdString();
        ++finished;
    });
    ASSERT_TRUE(engine.waitForRecordings(20000));
    EXPECT_EQ(finished, 2);
    const auto video = engine.takeVideoStats();
    // Has to be read before stopOutputs, which removes the publishers and their figures with them.
    const auto sent = engine.publisherStats();
    // The baseline for the later wait: if 0 sessions had ended by now, the wait is for 2, the two
    // closed by stopOutputs.
    const int sessions = nginx.endedSessions();
    engine.stopOutputs(QStringLiteral("fim do teste"));
    engine.stop();
    source.stop();
    // The two recordings on the server are whole once it has ended both sessions.
    ASSERT_TRUE(nginx.waitForEndedSessions(sessions + 2)) << nginx.errorLog().toStdString();
    nginx.stop();

    std::cout << "video tick: " << video.fps << " fps, avg " << video.avgMs << " ms, max " << video.maxMs
              << " ms, late " << video.late << "; pictures dropped: streams " << streamH.dropped << "/" << streamV.dropped
              << ", recordings " << recordH.dropped << "/" << recordV.dropped << "\n";
    for (const auto &[id, st] : sent)
        EXPECT_EQ(st.dropped, 0u) << "the stream kept every frame";

    struct Expect {
        QString file;
        int width, height;
    };
    double durations[2] = {0, 0};
    int i = 0;
    for (const Expect &k : {Expect{folder + "/h.mov", 1920, 1080}, Expect{folder + "/v.mov", 1080, 1920}}) {
        const QJsonObject p = probe(findProgram("ffprobe"), k.file);
        const QJsonObject v = streamOf(p, "video"), a = streamOf(p, "audio");
        EXPECT_EQ(v.value("codec_name").toString(), "h264") << k.file.toStdString();
        EXPECT_EQ(v.value("profile").toString(), "High");
        EXPECT_EQ(v.value("width").toInt(), k.width);
        EXPECT_EQ(v.value("height").toInt(), k.height);
        // 60 s at 30 fps is 1800 pictures; the margin of three allows for a start and a stop that
        // fall between ticks. ffprobe writes this count as a JSON string, hence toString before
        // toInt.
        EXPECT_NEAR(v.value("nb_read_frames").toString().toInt(), 1800, 3) << k.file.toStdString();
        EXPECT_EQ(a.value("codec_name").toString(), "aac");
        EXPECT_EQ(a.value("sample_rate").toString(), "48000");
        EXPECT_EQ(a.value("channels").toInt(), 2);
        EXPECT_EQ(decodeErrors(k.file), QString());
        durations[i++] = v.value("duration").toString().toDouble();
    }
    // Both files come from the same ticks, so they may differ by one picture at most, 33.3 ms.
    EXPECT_NEAR(durations[0], durations[1], 1.0 / 30) << "the two recordings are the same length";

    // The server's files run from going live to the stop, not just through the recorded minute, so
    // their length has only a lower bound and their pictures are not counted.
    for (const Expect &k : {Expect{nginx.recording("h"), 1920, 1080}, Expect{nginx.recording("v"), 1080, 1920}}) {
        const QJsonObject p = probe(findProgram("ffprobe"), k.file, false);
        const QJsonObject v = streamOf(p, "video"), a = streamOf(p, "audio");
        EXPECT_EQ(v.value("codec_name").toString(), "h264") << k.file.toStdString();
        EXPECT_EQ(v.value("width").toInt(), k.width);
        EXPECT_EQ(v.value("height").toInt(), k.height);
        EXPECT_EQ(a.value("codec_name").toString(), "aac");
        EXPECT_EQ(a.value("sample_rate").toString(), "48000");
        EXPECT_EQ(a.value("channels").toInt(), 2);
        EXPECT_GE(p.value("format").toObject().value("duration").toString().toDouble(), 60.0);
        EXPECT_EQ(decodeErrors(k.file), QString());
    }
}

namespace {

// The packets' times of one recording on the server, in seconds.
struct Timeline {
    std::vector<double> video, audio;
};

// ffprobe prints one packet a line, such as "video,0.033", which becomes 0.033 in the video list.
// Lines with fewer than two fields, like the empty one at the end, are skipped. Whatever is not
// "video" is taken as audio, so the file may hold only those two kinds.
Timeline timeline(const QString &file)
{
    const ProgramRun r = runProgram(findProgram("ffprobe"), {"-v", "error", "-show_entries", "packet=codec_type,pts_time",
                                                             "-of", "csv=p=0", file});
    Timeline t;
    for (const QByteArray &line : r.out.split('\n')) {
        const QList<QByteArray> f = line.split(',');
        if (f.size() >= 2)
            (f[0] == "video" ? t.video : t.audio).push_back(f[1].toDouble());
    }
    return t;
}

} // namespace

// Going live, the encoder's first picture is the slowest: the ticks behind
// it come late, in one burst, and the sound runs on meanwhile. The first
// second the server gets is whole all the same: a picture at every slot the
// engine ran, and the sound from the first picture on.
TEST_F(EngineLive, TheFirstSecondOnAirIsWhole)
{
    HeldOpening firstEncode; // outlives the engine, whose encoder waits on it
    // The engine is never started in this test: the clock moves and ticks run only where the code
    // below says so.
    ManualClock clock;
    Renderer renderer{clock, showLayers()};
    StreamEngine engine(renderer);
    StreamSettings s;
    s.width = 160;
    s.height = 96;
    s.fps = 30;
    s.videoKbps = 300;
    s.burnGraphics = false;
    // With reconnection on, a lost link could open a second session, and the test counts on
    // exactly one session and one recording.
    s.autoReconnect = false;
    engine.applySettings(s);
    QImage picture(s.width, s.height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(qRgb(40, 90, 200));
    auto slot = std::make_shared<FrameSlot>();
    slot->set(picture);
    engine.setProgram(slot, 0);
    // Only the horizontal stream's encoder passes through the hold.
    engine.setBeforeEncode([hook = firstEncode.hook()](StreamEngine::Output output) {
        if (output == StreamEngine::Output::streamH)
            hook();
    });

    std::atomic<bool> publishing{false};
    const auto endpoint = RTMPEndpoint::parse(QString("rtmp://127.0.0.1:%1/live").arg(nginx.rtmpPort), "primeiro");
    ASSERT_TRUE(endpoint);
    engine.startPublisher(QUuid::createUuid(), "Primeiro", *endpoint, StreamFormat::horizontal, s,
                          [&](const State &state) {
                              // Waits for the connected state that comes before Live, because no
                              // picture has been sent yet. The comparison includes the message, so
                              // rewording it in the publisher leaves this wait to time out.
                              if (state == State::connecting("Conectado — aguardando o primeiro quadro de vídeo…"))
                                  publishing = true;
                          });
    ASSERT_TRUE(waitUntil([&] { return publishing.load(); }, 120)) << nginx.errorLog().toStdString();

    const auto stats = [&] { return engine.outputStats(StreamEngine::Output::streamH); };
    // Waits until the encoder has nothing left. The hand-driven ticks take no real time, so
    // without this pause they would outrun the encoder and pictures would be dropped.
    const auto drained = [&] { return waitUntil([&] { return stats().backlog == 0; }, 120); };
    const double start = clock.now();
    // Ties the engine's time line to the current clock, so that slot n falls at start + n/30 s.
    engine.resetClock();
    engine.runVideoTick(0);
    // Makes sure picture 0 is inside its encode before the late tick comes; otherwise the burst
    // might not meet a busy encoder.
    ASSERT_TRUE(firstEncode.waitEntered(1));
    // While the first picture encodes, 0.3 s of sound, and one late tick
    // that brings slots 1 to 8 with it.
    clock.set(start + 0.3);
    // At 48 kHz, 0.3 s makes 14400 samples due at once, while the first picture is still being
    // encoded.
    engine.runAudioTick();
    // 0.3 s at 30 fps is slot 9. Slots 1 to 9 therefore queue behind the held picture, nine in one
    // burst, and none may be dropped.
    engine.runVideoTick(9);
    firstEncode.release();
    // Slots 0 to 45 make 46 pictures, a second and a half of programme.
    constexpr qint64 last = 45;
    for (qint64 n = 10; n <= last; ++n) {
        ASSERT_TRUE(drained()) << "slot " << n;
        clock.set(start + double(n) / s.fps);
        engine.runVideoTick(n);
        engine.runAudioTick();
    }
    ASSERT_TRUE(drained());
    // Read while the encoder still exists; the server's picture count is compared with it after
    // the stop.
    const StreamEngine::OutputStats produced = stats();
    EXPECT_EQ(produced.encoded, quint64(last + 1)) << "a picture for every slot";
    EXPECT_EQ(produced.dropped, 0u);
    const int sessions = nginx.endedSessions();
    engine.stopOutputs(QStringLiteral("fim do teste"));
    ASSERT_TRUE(nginx.waitForEndedSessions(sessions + 1, 120000)) << nginx.errorLog().toStdString();

    const Timeline t = timeline(nginx.recording("primeiro"));
    ASSERT_EQ(t.video.size(), size_t(produced.encoded)) << "the server has every picture the engine encoded";
    ASSERT_FALSE(t.audio.empty());
    // Both lists hold whole milliseconds counted from the first picture, as RTMP timestamps do. At
    // 30 fps the grid runs 0, 33, 67, 100, so a missing, repeated or shifted picture shows up as a
    // difference.
    std::vector<qint64> sent, grid;
    for (size_t i = 0; i < t.video.size(); ++i) {
        sent.push_back(std::llround((t.video[i] - t.video.front()) * 1000));
        grid.push_back(std::llround(double(i) * 1000 / s.fps));
    }
    EXPECT_EQ(sent, grid) << "the pictures' times in milliseconds";
    // One AAC frame is 21.3 ms: the first one starts within it.
    EXPECT_LT(t.audio.front(), t.video.front() + 0.025);
}

namespace {

// Flushes the log before reading, so lines still queued are included. The log is shared by the
// engines in this process, so the result mixes the lines of all three modes.
QStringList bitrateLines()
{
    StreamLog::flush();
    QFile f(StreamLog::fileURL());
    f.open(QIODevice::ReadOnly);
    QStringList out;
    for (const QString &line : QString::fromUtf8(f.readAll()).split('\n'))
        if (line.contains("bitrate horizontal"))
            out << line;
    return out;
}

} // namespace

TEST_F(EngineLive, BitrateFollowsAThrottledLinkByMode)
{
    // One mode with its own engine, proxy and source. The engine refers to the renderer, so that
    // sits behind a pointer and keeps its address when the Run moves into the vector; it is
    // declared first so that it is destroyed after the engine.
    struct Run {
        BitrateMode mode = BitrateMode::stable;
        std::unique_ptr<Renderer> renderer = std::make_unique<Renderer>(MediaClock::system(), showLayers());
        std::unique_ptr<StreamEngine> engine;
        std::unique_ptr<ThrottleProxy> proxy;
        std::unique_ptr<NoiseSource> source = std::make_unique<NoiseSource>(320, 180);
        std::vector<int> rates; // one a second
        QStringList fills;
    };
    std::vector<Run> runs;
    for (BitrateMode m : {BitrateMode::stable, BitrateMode::automatic, BitrateMode::fixed}) {
        Run r;
        r.mode = m;
        r.engine = std::make_unique<StreamEngine>(*r.renderer);
        r.proxy = std::make_unique<ThrottleProxy>(nginx.rtmpPort, 128 * 1024);
        runs.push_back(std::move(r));
    }
    LiveFlags flags;
    for (Run &r : runs) {
        StreamSettings s;
        s.width = 320;
        s.height = 180;
        s.videoKbps = 6000;
        s.bitrateMode = r.mode;
        s.autoReconnect = true; // a link that stalls long enough reconnects, as on air
        r.engine->applySettings(s);
        r.engine->start();
        r.engine->setProgram(r.source->slot, 0);
        // Each run connects through its own proxy, so one stream does not use up another's share
        // of the throttled link. The mode's number in the key keeps the three streams apart on the
        // server.
        const auto endpoint = RTMPEndpoint::parse(QString("rtmp://127.0.0.1:%1/live").arg(r.proxy->port()),
                                                  "b" + QString::number(int(r.mode)));
        r.engine->startPublisher(QUuid::createUuid(), "Canal", *endpoint, StreamFormat::horizontal, s, flags.watch());
    }
    // However long a busy machine takes to connect all three.
    ASSERT_TRUE(waitUntil([&] { return flags.live >= 3; }, 120)) << flags.live;

    const auto t0 = std::chrono::steady_clock::now();
    // Auto rises after half a minute of a calm link: two minutes after the
    // link is free leave a busy machine room to drain what it held.
    for (int second = 1; second <= 13 + 120; ++second) {
        // Sleeps until a fixed point counted from t0, so the time spent sampling does not add up
        // and push the throttling off schedule.
        std::this_thread::sleep_until(t0 + std::chrono::seconds(second));
        if (second == 3)
            for (Run &r : runs)
                r.proxy->setRate(40000); // 320 kbit/s for a 6000 kbit/s stream
        // Lifts the limit after ten throttled seconds.
        if (second == 13)
            for (Run &r : runs)
                r.proxy->setRate(-1);
        // Adds one entry to both lists every second, "-" standing for a run without a publisher,
        // so the same index means the same second in each.
        for (Run &r : runs) {
            r.rates.push_back(r.engine->videoBitrate(StreamFormat::horizontal).value_or(StreamEngine::Bitrate{}).current);
            const auto stats = r.engine->publisherStats();
            r.fills << (stats.empty() ? QStringLiteral("-") : QString::number(stats.begin()->second.buffer, 'f', 2));
        }
        const std::vector<int> &autoRates = runs[1].rates;
        // A last sample above the lowest one means the rate has fallen and risen again. Until then
        // the loop runs on, to at most 133 samples; all three runs end together.
        if (second > 20 && autoRates.back() > *std::min_element(autoRates.begin(), autoRates.end()))
            break; // auto has come back up
    }
    for (Run &r : runs) {
        r.engine->stopOutputs(QStringLiteral("fim do teste"));
        r.engine->stop();
    }

    // Shows a run as rate and buffer fill per second, such as "4200 (0.35)", for the printout and
    // the failure messages.
    auto text = [](const Run &run) {
        QStringList t;
        for (size_t i = 0; i < run.rates.size(); ++i)
            t << QString("%1 (%2)").arg(run.rates[i]).arg(run.fills.value(int(i)));
        return t.join(' ').toStdString();
    };
    for (const Run &r : runs)
        std::cout << "mode " << int(r.mode) << ": " << text(r) << "\n";
    // The indexes follow the order of the mode list that filled the vector.
    const std::vector<int> &stable = runs[0].rates, &automatic = runs[1].rates, &fixed = runs[2].rates;
    const int stableLow = *std::min_element(stable.begin(), stable.end());
    EXPECT_LT(stableLow, 6000) << text(runs[0]);
    // If the last sample equals the lowest, the rate had not climbed back by the end.
    EXPECT_EQ(stable.back(), stableLow) << "stable never rises by itself: " << text(runs[0]);
    const int autoLow = *std::min_element(automatic.begin(), automatic.end());
    EXPECT_LT(autoLow, 6000) << text(runs[1]);
    // Auto rises after half a minute of a calm send buffer by its own
    // measure; a machine too busy to send even the lowered rate keeps it
    // filling, and auto rightly stays down.
    const size_t lowFrom = size_t(std::find(automatic.begin(), automatic.end(), autoLow) - automatic.begin());
    // Finds the longest unbroken run of samples with a fill under 0.08. A "-" does not parse and
    // ends the run: 0.05, 0.03, -, 0.02 counts 1, 2, 0, 1, so the longest is 2.
    int calm = 0, longestCalm = 0;
    for (size_t i = lowFrom; i < size_t(runs[1].fills.size()); ++i) {
        bool known = false;
        const double fill = runs[1].fills[qsizetype(i)].toDouble(&known);
        calm = known && fill < 0.08 ? calm + 1 : 0;
        longestCalm = std::max(longestCalm, calm);
    }
    // More than 45 calm samples leave a margin of 15 s over the half minute auto waits. With
    // fewer, a rise is not demanded.
    if (longestCalm > 45)
        EXPECT_GT(automatic.back(), autoLow) << "auto rises once the link is free: " << text(runs[1]);
    // Checked at every sample, the throttled seconds included.
    for (int rate : fixed)
        EXPECT_EQ(rate, 6000) << text(runs[2]);

    const QStringList lines = bitrateLines();
    // The first step down is to 70 %: 6000 × 0.7 = 4200. The fill at that moment varies, so any
    // percentage matches, and the line may come from either adaptive mode.
    EXPECT_TRUE(lines.join('\n').contains(QRegularExpression("bitrate horizontal 6000 → 4200 kbps \\(buffer \\d+%\\)")))
        << lines.join('\n').toStdString();
}
