// Going live for real: two destinations on a local nginx, one over RTMPS with
// the test's own CA, lights, health, a server that dies and comes back, and
// recordings off air. Real time throughout.
#include "../HeldOpening.h"
#include "../RtmpTestPeer.h"
#include "../NoiseSource.h"
#include "../ThrottleProxy.h"

#include "controller/AppController.h"
#include "controller/StreamController.h"
#include "streaming/StreamEngine.h"
#include "streaming/StreamKeys.h"
#include "streaming/StreamLog.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace tvx {
namespace {

using test::NginxPeer;

void trustTestCA(const QString &caFile)
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(QSslCertificate::fromPath(caFile));
    QSslConfiguration::setDefaultConfiguration(conf);
}

// Runs the event loop until `done` holds or the time is up.
template <typename F> bool waitFor(F done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void pump(int ms)
{
    waitFor([] { return false; }, ms);
}

// How long a test waits for something that happens eventually, however busy the machine.
constexpr int kEventually = 120000;

QString probe(const QString &url)
{
    QByteArray out;
    test::runQuietly(test::findProgram("ffprobe"),
                     {"-v", "error", "-analyzeduration", "8000000", "-probesize", "8000000", "-show_entries", "stream=codec_name,width,height", "-of",
                      "csv=p=0", url},
                     QDir::tempPath(), &out, nullptr, kEventually);
    return QString::fromUtf8(out);
}

struct LiveNginxTest : ::testing::Test {
    NginxPeer nginx;
    std::unique_ptr<AppController> c;
    QUuid plain, secure;
    QString statePath;
    const QString plainKey = QStringLiteral("chave-do-teste-rtmp-7f3a");
    const QString secureKey = QStringLiteral("chave-do-teste-rtmps-9c1e");

    void SetUp() override
    {
        if (!NginxPeer::available() || test::findProgram("ffprobe").isEmpty())
            GTEST_SKIP() << "nginx with the RTMP module and ffprobe are needed";
        // A moving picture on air: a still one sends almost nothing and reads as silent.
        qputenv("TAVRIXEL_DECKLINK_SIMULATED", "1");
        // The videos folder lies under the home folder: a private one here.
        qputenv("HOME", test::freshFolder("home").toUtf8());
        ASSERT_TRUE(nginx.start()) << nginx.errorLog().toStdString();
        trustTestCA(nginx.caCertificate());
        AppController::Services services;
        statePath = test::freshFolder("live-nginx") + "/estado.json";
        services.stateFile = statePath;
        services.confirm = [](const QString &, const QString &) { return true; };
        c = std::make_unique<AppController>(services);

        StreamSettings s = c->stream().settings();
        VideoSource camera;
        camera.name = "Câmera SDI";
        camera.kind = VideoSourceKind::decklink;
        camera.deviceID = "DeckLink Simulada 1";
        s.sources = {camera};
        s.programID = camera.id;
        s.width = 640;
        s.height = 360;
        s.videoKbps = 800;
        s.vertical.width = 360;
        s.vertical.height = 640;
        s.vertical.videoKbps = 600;
        StreamDestination a = StreamDestination::make(StreamPlatform::custom);
        a.name = "Servidor RTMP";
        a.url = QString("rtmp://127.0.0.1:%1/live").arg(nginx.rtmpPort);
        StreamDestination b = StreamDestination::make(StreamPlatform::custom);
        b.name = "Servidor RTMPS";
        b.url = QString("rtmps://127.0.0.1:%1/live").arg(nginx.tlsPort);
        b.format = StreamFormat::vertical;
        plain = a.id;
        secure = b.id;
        s.destinations = {a, b};
        c->stream().setSettings(s);
        c->streamController().setStreamKey(plain, plainKey);
        c->streamController().setStreamKey(secure, secureKey);
    }
    void TearDown() override
    {
        if (c) {
            c->streamController().stopLive(false);
            c->shutdown();
        }
    }
    DestLight light(const QUuid &id) const { return c->stream().destState().value(id, DestLight::idle); }
    bool bothLive() const { return light(plain) == DestLight::live && light(secure) == DestLight::live; }

    // What the destinations and the health showed, each change once, for a failure's message.
    QStringList seen;
    QString now() const
    {
        return QString("%1 / %2: %3").arg(c->stream().destStatus().value(plain), c->stream().destStatus().value(secure),
                                          c->streamMonitor().healthText());
    }
    template <typename F> bool eventually(F done, int ms = kEventually)
    {
        return waitFor(
            [&] {
                if (seen.isEmpty() || seen.back() != now())
                    seen << now();
                return done();
            },
            ms);
    }
    std::string story() const { return seen.join('\n').toStdString(); }
};

TEST_F(LiveNginxTest, GoesLiveToBothAndComesBackAfterTheServerDies)
{
    c->streamController().startStreamPipeline();
    pump(300);
    QElapsedTimer t;
    t.start();
    c->streamController().goLive();
    ASSERT_TRUE(c->stream().live()) << c->errorMessage().value_or("").toStdString();
    ASSERT_TRUE(eventually([&] { return bothLive(); })) << story();
    RecordProperty("goLiveMs", int(t.elapsed()));

    const QString h = probe(QString("rtmp://127.0.0.1:%1/live/%2").arg(nginx.rtmpPort).arg(plainKey));
    const QString v = probe(QString("rtmp://127.0.0.1:%1/live/%2").arg(nginx.rtmpPort).arg(secureKey));
    EXPECT_TRUE(h.contains("h264,640,360")) << h.toStdString();
    EXPECT_TRUE(h.contains("aac")) << h.toStdString();
    EXPECT_TRUE(v.contains("h264,360,640")) << v.toStdString();
    // A loaded test machine may not hold the frame rate: only the lost
    // destinations matter here. The health has seen both on air before the
    // server dies, however late a busy machine went live.
    const auto noneLost = [&] {
        const QString text = c->streamMonitor().healthText();
        return !text.startsWith("Reconectando") && !text.startsWith("Fora do ar");
    };
    ASSERT_TRUE(eventually(noneLost)) << story();

    nginx.kill();
    ASSERT_TRUE(eventually([&] { return c->streamMonitor().healthText().startsWith("Reconectando: "); })) << story();
    ASSERT_TRUE(eventually([&] { return c->streamMonitor().healthText().startsWith("Fora do ar: "); })) << story();
    EXPECT_EQ(c->streamMonitor().health(), StreamHealth::failure);

    ASSERT_TRUE(nginx.relaunch());
    ASSERT_TRUE(eventually([&] { return bothLive(); })) << story();
    ASSERT_TRUE(eventually(noneLost)) << story();
    EXPECT_EQ(c->streamController().engine().publisherIDs().size(), 2u);

    c->streamController().stopLive(true);
    EXPECT_FALSE(c->stream().live());
    EXPECT_TRUE(eventually([&] { return c->stream().destStatus().value(plain) == "Encerrado"; })) << story();
    EXPECT_TRUE(c->streamController().engine().publisherIDs().empty());
}

TEST_F(LiveNginxTest, GoingLiveReturnsWhileTheEncodersOpenAndAStopThenLeavesNothing)
{
    test::HeldOpening held;
    c->streamController().engine().setBeforeOpen(held.hook());
    const QString connecting = QString::fromUtf8("Conectando…");

    c->streamController().goLive();
    // The destinations connect a moment later, from the window's thread.
    ASSERT_TRUE(eventually([&] { return held.entered() >= 1; })) << story();
    EXPECT_EQ(light(plain), DestLight::connecting);
    EXPECT_EQ(c->stream().destStatus().value(plain), connecting);
    EXPECT_EQ(c->stream().destStatus().value(secure), connecting);
    held.release();
    ASSERT_TRUE(eventually([&] { return bothLive(); })) << story();
    EXPECT_EQ(c->stream().destStatus().value(plain), "No ar");
    c->streamController().stopLive(false);

    // Stopped while the encoders open: nothing runs and nothing is told afterwards.
    held.hold();
    const int before = held.entered();
    c->streamController().goLive();
    ASSERT_TRUE(eventually([&] { return held.entered() > before; })) << story();
    EXPECT_EQ(c->stream().destStatus().value(plain), connecting);
    c->streamController().stopLive(false);
    held.release();
    c->streamController().engine().waitForOpenings();
    QCoreApplication::processEvents();
    EXPECT_TRUE(c->streamController().engine().publisherIDs().empty());
    EXPECT_FALSE(c->streamController().engine().videoBitrate(StreamFormat::horizontal));
    EXPECT_EQ(light(plain), DestLight::idle);
    EXPECT_EQ(c->stream().destStatus().value(plain), "Encerrado");
    EXPECT_EQ(c->stream().destStatus().value(secure), "Encerrado");
}

// A slow link in front of the RTMP destination: its send buffer fills and the
// health names it; the automatic bitrate steps down, and once the link is
// free the stream is healthy again at the lowered rate.
TEST_F(LiveNginxTest, ASlowLinkFillsTheBufferAndAutoLowersTheQuality)
{
    test::ThrottleProxy proxy(nginx.rtmpPort, 128 * 1024);
    StreamSettings s = c->stream().settings();
    s.videoKbps = 3000;
    s.bitrateMode = BitrateMode::automatic;
    s.destinations[0].url = QString("rtmp://127.0.0.1:%1/live").arg(proxy.port());
    s.destinations[1].enabled = false;
    c->stream().setSettings(s);
    c->streamController().startStreamPipeline();
    pump(300);
    c->streamController().goLive();
    ASSERT_TRUE(eventually([&] { return light(plain) == DestLight::live; })) << story();
    // The camera's moving bars fit in a few hundred kbps; noise needs the whole rate.
    test::NoiseSource noise(640, 360);
    c->streamController().engine().setProgram(noise.slot, 0);

    // What the monitor showed, second by second, for a failure's message.
    seen.clear();
    const auto rate = [&] { return c->streamController().engine().videoBitrate(StreamFormat::horizontal).value_or(StreamEngine::Bitrate{}); };
    const auto watch = [&](auto done) {
        QElapsedTimer shown;
        shown.start();
        return waitFor(
            [&] {
                if (shown.elapsed() >= 1000) {
                    shown.restart();
                    seen << QString("%1 fps, %2 kbps, buffer %3, %4 of %5 kbps: %6")
                                .arg(c->streamMonitor().fps(), 0, 'f', 0)
                                .arg(c->streamMonitor().kbps().value(plain), 0, 'f', 0)
                                .arg(c->streamMonitor().buffer().value(plain), 0, 'f', 2)
                                .arg(rate().current)
                                .arg(rate().target)
                                .arg(c->streamMonitor().healthText());
                }
                return done();
            },
            kEventually);
    };

    // What this machine sends of the noise, by the engine's count: a busy one
    // makes fewer pictures. The link then carries half of it, well above what
    // reads as silence (15 % of the stream's rate), and no more than 1 Mbps,
    // below the first rate the automatic mode lowers to, so the buffer fills
    // before a lower rate could fit the link.
    StreamEngine &engine = c->streamController().engine();
    const auto sentBytes = [&] {
        quint64 bytes = 0;
        for (const auto &[id, sent] : engine.publisherStats())
            bytes += sent.bytes;
        return bytes;
    };
    const auto encoded = [&] { return engine.outputStats(StreamEngine::Output::streamH).encoded; };
    const quint64 bytesBefore = sentBytes(), picturesBefore = encoded();
    QElapsedTimer sending;
    sending.start();
    ASSERT_TRUE(watch([&] { return encoded() >= picturesBefore + quint64(3 * s.fps); })) << story();
    const qint64 sends = qint64(double(sentBytes() - bytesBefore) * 1000.0 / double(std::max<qint64>(sending.elapsed(), 1)));
    proxy.setRate(std::min<qint64>(sends / 2, 128 * 1024));
    // The monitor names the full buffer; on a busy machine, which makes fewer
    // pictures, the automatic mode may lower the rate before the buffer
    // passes half, and the lowered quality is then what it names.
    const QRegularExpression reduced(
        QString("^Internet lenta: qualidade reduzida para (\\d+) de %1 kbps$").arg(s.videoKbps));
    const QString full = QStringLiteral("Buffer cheio (internet lenta): Servidor RTMP");
    bool sawFull = false;
    ASSERT_TRUE(watch([&] {
        sawFull = c->streamMonitor().healthText() == full;
        return sawFull || reduced.match(c->streamMonitor().healthText()).hasMatch();
    })) << sends << " bytes a second sent before\n" << story();
    if (sawFull)
        EXPECT_EQ(c->streamMonitor().health(), StreamHealth::warning);
    ASSERT_TRUE(watch([&] { return rate().current < rate().target; })) << story();

    proxy.setRate(-1);
    ASSERT_TRUE(watch([&] { return reduced.match(c->streamMonitor().healthText()).hasMatch(); })) << story();
    const int lowered = reduced.match(c->streamMonitor().healthText()).captured(1).toInt();
    EXPECT_LT(lowered, s.videoKbps);
    // Lowered by less than 30 % it is healthy as it stands; deeper, the
    // operator's "subir qualidade" brings it back within reach.
    if (lowered * 10 < s.videoKbps * 7) {
        EXPECT_EQ(c->streamMonitor().health(), StreamHealth::warning);
        c->streamController().bitrateUp();
    }
    // Healthy as far as the link goes: a busy machine may make fewer pictures
    // than asked, which the engine counts and the health names apart.
    const QString slowComputer = QString::fromUtf8("Transmitindo, mas o computador está lento: ");
    EXPECT_TRUE(watch([&] {
        return c->streamMonitor().health() == StreamHealth::live ||
               c->streamMonitor().healthText().startsWith(slowComputer);
    })) << story();
    EXPECT_EQ(light(plain), DestLight::live);
    c->streamController().stopLive(false);
}

TEST_F(LiveNginxTest, RecordsBothVersionsOffAirAndKeysReachNoFile)
{
    StreamSettings s = c->stream().settings();
    s.recordHorizontal = true;
    s.recordVertical = true;
    s.recordContainer = RecordContainer::mp4;
    c->stream().setSettings(s);
    c->streamController().startRecording();
    ASSERT_TRUE(c->stream().recording()) << c->errorMessage().value_or("").toStdString();
    EXPECT_TRUE(c->stream().pipelineOn());
    // The files open on the engine's own thread: two seconds of pictures in
    // each, by the engine's count, however long a busy machine takes.
    const auto encoded = [&](StreamEngine::Output o) { return c->streamEngine().outputStats(o).encoded; };
    ASSERT_TRUE(waitFor([&] {
        return encoded(StreamEngine::Output::recordH) >= quint64(2 * s.fps) &&
               encoded(StreamEngine::Output::recordV) >= quint64(2 * s.fps);
    }, 120000)) << encoded(StreamEngine::Output::recordH) << " " << encoded(StreamEngine::Output::recordV);
    c->streamController().stopRecording();
    c->shutdown();  // quitting at once must not cut the files
    // Quitting waits a bounded time for them; a busy machine may still be
    // writing what the engine encoded.
    ASSERT_TRUE(c->streamEngine().waitForRecordings(kEventually));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + "/Tavrixel";
    EXPECT_TRUE(folder.startsWith(test::scratchHome())) << folder.toStdString();
    QStringList files = QDir(folder).entryList({"Tavrixel *.mp4"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2) << files.join(", ").toStdString();
    const QString vertical = files[0], horizontal = files[1];  // " " sorts before "."
    EXPECT_TRUE(vertical.endsWith(" vertical.mp4"));
    EXPECT_EQ(horizontal.chopped(4), vertical.chopped(13));
    const QString h = probe(folder + "/" + horizontal), v = probe(folder + "/" + vertical);
    EXPECT_TRUE(h.contains("h264,640,360")) << h.toStdString();
    EXPECT_TRUE(v.contains("h264,360,640")) << v.toStdString();

    StreamLog::flush();
    for (const QString &path : {StreamLog::fileURL(), statePath}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = f.readAll();
        EXPECT_FALSE(bytes.contains(plainKey.toUtf8())) << path.toStdString();
        EXPECT_FALSE(bytes.contains(secureKey.toUtf8())) << path.toStdString();
    }
    c.reset();
}

TEST_F(LiveNginxTest, AnUnwritableFolderIsToldAtOnce)
{
    // A plain file where the folder should be: refused even for root.
    const QString blocker = test::freshFolder("sem-escrita") + "/arquivo";
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    StreamSettings s = c->stream().settings();
    s.recordFolder = blocker + "/dentro";
    c->stream().setSettings(s);
    c->streamController().startRecording();
    EXPECT_FALSE(c->stream().recording());
    // On the dock and the phone, never in a box.
    EXPECT_FALSE(c->errorMessage().has_value());
    EXPECT_TRUE(c->stream().recordFailure().startsWith("Não foi possível gravar: "))
        << c->stream().recordFailure().toStdString();
}

} // namespace
} // namespace tvx
