// Publishing to a real RTMP server (nginx with its RTMP module) on loopback.

#include "streaming/RTMPChunkStream.h"
#include "streaming/RTMPPublisher.h"

#include "RtmpTestMedia.h"
#include "RtmpTestPeer.h"
#include "ThrottleProxy.h"

#include <gtest/gtest.h>

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <sys/socket.h>

using namespace tvx;
using namespace tvx::test;
using State = RTMPPublisherState;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct StateLog {
    std::mutex mutex;
    std::vector<std::pair<double, State>> states;
    Clock::time_point t0 = Clock::now();

    void add(const State &s)
    {
        std::lock_guard lock(mutex);
        states.emplace_back(since(t0), s);
    }
    std::vector<std::pair<double, State>> snapshot()
    {
        std::lock_guard lock(mutex);
        return states;
    }
    bool waitFor(const std::function<bool(const State &)> &match, double seconds, size_t from = 0)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(int(seconds * 1000));
        while (Clock::now() < end) {
            {
                std::lock_guard lock(mutex);
                for (size_t i = from; i < states.size(); ++i)
                    if (match(states[i].second))
                        return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    size_t size()
    {
        std::lock_guard lock(mutex);
        return states.size();
    }
    QString text()
    {
        QStringList out;
        for (const auto &[t, s] : snapshot())
            out << QString("%1 s: %2 %3").arg(t, 0, 'f', 2).arg(int(s.kind)).arg(s.text);
        return out.join('\n');
    }
};

// How long a test waits, in seconds, for what happens eventually, however busy the machine.
constexpr double kEventually = 120;

bool isPublished(const State &s)
{
    return s == State::connecting("Conectado — aguardando o primeiro quadro de vídeo…");
}

// Feeds the media in real time, video first at equal times.
void pace(RTMPPublisher &publisher, const TestMedia &media, const std::function<void(double)> &atSecond = {})
{
    const auto t0 = Clock::now();
    size_t v = 0, a = 0;
    int lastSecond = -1;
    while (v < media.video.size() || a < media.audio.size()) {
        const bool video = a >= media.audio.size() ||
                           (v < media.video.size() && media.video[v].timestamp <= media.audio[a].first);
        const qint64 ts = video ? media.video[v].timestamp : media.audio[a].first;
        std::this_thread::sleep_until(t0 + std::chrono::milliseconds(ts));
        if (video)
            publisher.sendVideo(media.video[v++]);
        else {
            publisher.sendAudio(media.audio[a].second, media.audio[a].first);
            ++a;
        }
        if (atSecond && int(ts / 1000) != lastSecond) {
            lastSecond = int(ts / 1000);
            atSecond(ts / 1000.0);
        }
    }
}

// Media of `media` in real time, looped with rising times, from `fromMs` of
// the time line that starts at `t0`, until `stop` says so; returns the time
// the next packet was due at, where other media can go on without a gap.
qint64 paceLooped(RTMPPublisher &publisher, const TestMedia &media, Clock::time_point t0, qint64 fromMs,
                  const std::function<bool()> &stop)
{
    // A loop lasts until its last sound frame (21.3 ms) has played.
    const qint64 length = std::max(media.video.back().timestamp + 1000 / media.fps, media.audio.back().first + 21);
    for (qint64 start = fromMs;; start += length) {
        size_t v = 0, a = 0;
        while (v < media.video.size() || a < media.audio.size()) {
            const bool video = a >= media.audio.size() ||
                               (v < media.video.size() && media.video[v].timestamp <= media.audio[a].first);
            const qint64 ts = start + (video ? media.video[v].timestamp : media.audio[a].first);
            if (stop())
                return ts;
            std::this_thread::sleep_until(t0 + std::chrono::milliseconds(ts));
            if (video) {
                EncodedVideo frame = media.video[v++];
                frame.timestamp = ts;
                publisher.sendVideo(frame);
            } else {
                publisher.sendAudio(media.audio[a++].second, ts);
            }
        }
    }
}

// Media of `media`, looped with rising times, in real time until `stop`.
void paceUntil(RTMPPublisher &publisher, const TestMedia &media, const std::atomic<bool> &stop)
{
    paceLooped(publisher, media, Clock::now(), 0, [&] { return stop.load(); });
}

// Feeds media in real time, on a thread of its own, for as long as it lives.
class Feeder {
public:
    Feeder(RTMPPublisher &publisher, const TestMedia &media)
        : thread_([this, &publisher, &media] { paceUntil(publisher, media, stop_); })
    {
    }
    ~Feeder()
    {
        stop_ = true;
        thread_.join();
    }
    Feeder(const Feeder &) = delete;
    Feeder &operator=(const Feeder &) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Until video has passed the proxy on its way to the ingest. A publisher is
// live once video has left it, not once the ingest has it; and the ingest
// drops an idle publisher only after it had media from it, so a cut before
// any got through would leave the old connection held for good.
bool waitUntilVideoPassed(ThrottleProxy &proxy)
{
    for (const auto end = Clock::now() + std::chrono::seconds(int(kEventually)); Clock::now() < end;) {
        for (const auto &m : proxy.seen())
            if (m.type == rtmp::Video)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// However long a busy machine takes to send what is left.
void waitUntilSent(RTMPPublisher &publisher)
{
    for (const auto end = Clock::now() + std::chrono::seconds(int(kEventually));
         Clock::now() < end && publisher.stats().buffer > 0;)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

const TestMedia &sixtySeconds()
{
    static const TestMedia media = makeTestMedia(60, 640, 360, 30, 800);
    return media;
}

void trustTestCA(const QString &caFile)
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(QSslCertificate::fromPath(caFile));
    QSslConfiguration::setDefaultConfiguration(conf);
}

class NginxTest : public ::testing::Test {
protected:
    NginxPeer nginx;
    StateLog log;
    StreamMetadata meta{640, 360, 30, 800, 128};

    void SetUp() override
    {
        if (!NginxPeer::available())
            GTEST_SKIP() << "nginx with the RTMP module is not installed";
        ASSERT_TRUE(nginx.start()) << nginx.errorLog().toStdString();
    }

    std::unique_ptr<RTMPPublisher> publisher(const QString &url, bool autoReconnect, const TestMedia *media = nullptr)
    {
        const auto endpoint = RTMPEndpoint::parse(url, "teste");
        EXPECT_TRUE(endpoint.has_value());
        auto p = std::make_unique<RTMPPublisher>("teste", *endpoint, meta, autoReconnect);
        p->onState = [this](const State &s) { log.add(s); };
        if (media)
            p->setAudioConfig(media->audioConfig);
        return p;
    }

    void publishAndProbe(const QString &url)
    {
        const TestMedia &media = sixtySeconds();
        ASSERT_GT(media.video.size(), 1700u);
        auto p = publisher(url, false, &media);
        p->start();
        ASSERT_TRUE(log.waitFor(isPublished, kEventually)) << log.text().toStdString();
        pace(*p, media);
        waitUntilSent(*p);
        const auto stats = p->stats();
        EXPECT_EQ(stats.dropped, 0u);
        EXPECT_GT(stats.bytes, 60u * 100000u);
        const int sessions = nginx.endedSessions();
        p->stop();
        ASSERT_TRUE(log.waitFor([](const State &s) { return s == State::stopped(); }, kEventually));
        p.reset();
        // The recording is whole once nginx has ended the session.
        ASSERT_TRUE(nginx.waitForEndedSessions(sessions + 1)) << nginx.errorLog().toStdString();
        nginx.stop();

        for (const auto &[t, s] : log.snapshot())
            EXPECT_NE(s.kind, State::Retrying) << s.text.toStdString();
        const QString file = nginx.recording("teste");
        ASSERT_TRUE(QFile::exists(file)) << nginx.errorLog().toStdString();
        QByteArray out, err;
        ASSERT_TRUE(runQuietly(findProgram("ffprobe"),
                               {"-v", "error", "-show_entries", "stream=codec_name,width,height:format=duration", "-of",
                                "default=nw=1", file},
                               nginx.folder, &out, &err));
        const QString probe = QString::fromUtf8(out);
        EXPECT_TRUE(probe.contains("codec_name=h264")) << probe.toStdString();
        EXPECT_TRUE(probe.contains("codec_name=aac")) << probe.toStdString();
        EXPECT_TRUE(probe.contains("width=640")) << probe.toStdString();
        EXPECT_TRUE(probe.contains("height=360")) << probe.toStdString();
        const auto durationAt = probe.indexOf("duration=");
        ASSERT_GE(durationAt, 0);
        const double duration = probe.mid(durationAt + 9).section('\n', 0, 0).toDouble();
        EXPECT_NEAR(duration, 60.0, 0.5) << probe.toStdString();
        ASSERT_TRUE(runQuietly(findProgram("ffmpeg"), {"-v", "error", "-i", file, "-f", "null", "-"}, nginx.folder, &out, &err));
        EXPECT_TRUE(err.trimmed().isEmpty()) << err.constData();
    }
};

} // namespace

TEST_F(NginxTest, PublishesSixtySecondsOverRtmp)
{
    publishAndProbe(QString("rtmp://127.0.0.1:%1/live").arg(nginx.rtmpPort));
}

TEST_F(NginxTest, PublishesSixtySecondsOverRtmpsWithTheTestCA)
{
    trustTestCA(nginx.caCertificate());
    publishAndProbe(QString("rtmps://127.0.0.1:%1/live").arg(nginx.tlsPort));
}

TEST_F(NginxTest, RefusesAnUntrustedCertificate)
{
    // The test CA is trusted, but this front's certificate is signed by nobody.
    trustTestCA(nginx.caCertificate());
    auto p = publisher(QString("rtmps://127.0.0.1:%1/live").arg(nginx.untrustedPort), false);
    p->start();
    ASSERT_TRUE(log.waitFor([](const State &s) { return s.kind == State::Failed; }, kEventually)) << log.text().toStdString();
    EXPECT_EQ(log.snapshot().back().second, State::failed("Falha de conexão: o certificado do servidor não é confiável"));
    EXPECT_FALSE(nginx.errorLog().contains("publish:"));
}

TEST_F(NginxTest, RecoversWhenTheServerRestarts)
{
    const TestMedia media = makeTestMedia(10, 320, 180, 30, 400);
    auto p = publisher(QString("rtmp://127.0.0.1:%1/live").arg(nginx.rtmpPort), true, &media);
    p->onNeedKeyframe = [] {};
    p->start();
    ASSERT_TRUE(log.waitFor(isPublished, kEventually)) << log.text().toStdString();
    const Feeder feeder(*p, media);
    const auto live = [](const State &s) { return s == State::live(); };
    ASSERT_TRUE(log.waitFor(live, kEventually)) << log.text().toStdString();
    const size_t killedAt = log.size();
    nginx.kill();
    // Down until the publisher, refused twice, waits longer.
    ASSERT_TRUE(log.waitFor([](const State &s) { return s.text.endsWith("recusada — tentando de novo em 2 s"); },
                            kEventually, killedAt))
        << log.text().toStdString();
    ASSERT_TRUE(nginx.relaunch());
    ASSERT_TRUE(log.waitFor(live, kEventually, killedAt)) << log.text().toStdString();
    const auto states = log.snapshot();
    p->stop();

    // After the kill: lost connection, retry in 1 s, refused attempts with
    // growing waits, then a new publish and live again.
    std::vector<std::pair<double, State>> after(states.begin() + qsizetype(killedAt), states.end());
    QStringList texts;
    for (const auto &[t, s] : after)
        texts << s.text;
    const QString all = texts.join('\n');
    ASSERT_GE(after.size(), 6u) << all.toStdString();
    EXPECT_EQ(after[0].second.kind, State::Retrying) << all.toStdString();
    EXPECT_TRUE(after[0].second.text.endsWith(" — tentando de novo em 1 s")) << all.toStdString();
    EXPECT_EQ(after[1].second, State::connecting("Conectando a 127.0.0.1…")) << all.toStdString();
    EXPECT_TRUE(all.contains("Falha de conexão: conexão recusada — tentando de novo em 1 s")) << all.toStdString();
    EXPECT_TRUE(all.contains("Reconectando (tentativa 2)…")) << all.toStdString();
    EXPECT_TRUE(all.contains("Falha de conexão: conexão recusada — tentando de novo em 2 s")) << all.toStdString();
    // Every wait lasts the delay it announced: a busy machine may try late, never early.
    for (size_t i = 0; i + 1 < after.size(); ++i) {
        const QString &t = after[i].second.text;
        if (after[i].second.kind != State::Retrying)
            continue;
        const int delay = t.section("tentando de novo em ", 1).section(' ', 0, 0).toInt();
        EXPECT_GT(after[i + 1].first - after[i].first, delay - 0.4) << t.toStdString();
    }
    EXPECT_EQ(after.back().second, State::live());
}


// While the link is slower than the stream, the send buffer fills and video
// is dropped while audio goes on; once the link is free, video resumes on a
// keyframe, in the same session. Each step waits for the one before it, so
// a busy machine that moves less than the stream's rate still shows the
// whole course before video has been away long enough to count as stopped.
TEST_F(NginxTest, SlowLinkDropsVideoBeforeAudioAndResumesOnAKeyframe)
{
    // Noise carries far more than the link and the declared rate, so the
    // send buffer limit (the floor, 1,500,000 bytes) is reached in seconds;
    // the plain picture's 400 kbit/s any machine carries.
    const TestMedia heavy = makeTestMedia(4, 640, 360, 30, 4000, true);
    const TestMedia plain = makeTestMedia(4, 640, 360, 30, 400);
    ThrottleProxy proxy(nginx.rtmpPort);
    auto p = publisher(QString("rtmp://127.0.0.1:%1/live").arg(proxy.port()), true, &heavy);
    p->start();
    ASSERT_TRUE(log.waitFor(isPublished, kEventually));

    enum Phase { before, throttled, freed, done };
    std::atomic<int> phase{before};
    std::atomic<qint64> freedAt{-1}; // the feed's time when the link was freed
    double maxBuffer = 0;
    std::thread feeder([&] {
        const auto t0 = Clock::now();
        qint64 at = paceLooped(*p, plain, t0, 0, [&] { return phase != before; });
        at = paceLooped(*p, heavy, t0, at, [&] { return phase != throttled; });
        freedAt = at;
        paceLooped(*p, plain, t0, at, [&] { return phase == done; });
    });
    std::thread sampler([&] {
        while (phase != done) {
            if (phase == throttled)
                maxBuffer = std::max(maxBuffer, p->stats().buffer);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const auto stopFeeding = [&] {
        phase = done;
        for (std::thread *t : {&feeder, &sampler})
            if (t->joinable())
                t->join();
    };
    const auto end = qScopeGuard(stopFeeding);
    const auto videoFrom = [&](qint64 ms) {
        for (const auto &m : proxy.seen())
            if (m.type == rtmp::Video && m.timestamp >= ms)
                return true;
        return false;
    };
    const auto eventually = [](const std::function<bool()> &done) {
        for (const auto until = Clock::now() + std::chrono::seconds(int(kEventually)); Clock::now() < until;) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };

    ASSERT_TRUE(waitUntilVideoPassed(proxy));
    proxy.setRate(24000);
    phase = throttled;
    // A second of video dropped: the gap then holds plenty of sound.
    ASSERT_TRUE(eventually([&] { return p->stats().dropped >= 30; })) << log.text().toStdString();
    proxy.setRate(-1);
    phase = freed;
    ASSERT_TRUE(eventually([&] { return freedAt >= 0 && videoFrom(freedAt + 1000); })) << "video came back";
    // What the session went through until then: the feed's end leaves video
    // away as long as a busy machine takes to send the rest, and that is
    // no part of the course.
    const auto states = log.snapshot();
    const quint64 dropped = p->stats().dropped;
    stopFeeding();
    const int closed = proxy.closedClients();
    p->stop();
    // Everything sent has passed the proxy once it has seen the publisher go.
    ASSERT_TRUE(eventually([&] { return proxy.closedClients() > closed; }));

    // The limit was reached and video dropped, but audio never reached its
    // own limit of twice as much.
    EXPECT_GE(maxBuffer, 0.95);
    EXPECT_LT(maxBuffer, 2.0);
    EXPECT_GE(dropped, 30u);

    const auto seen = proxy.seen();
    std::vector<ThrottleProxy::Seen> video, audio;
    for (const auto &m : seen)
        (m.type == rtmp::Video ? video : audio).push_back(m);
    ASSERT_GT(video.size(), 10u);
    ASSERT_GT(audio.size(), 100u);
    // Audio went on without a gap.
    for (size_t i = 2; i < audio.size(); ++i)
        ASSERT_LE(audio[i].timestamp - audio[i - 1].timestamp, 22u) << i;
    // Video had gaps; each ended with a sequence header and a keyframe, and
    // audio kept flowing inside it.
    int gaps = 0;
    for (size_t i = 1; i + 1 < video.size(); ++i) {
        if (video[i].timestamp - video[i - 1].timestamp <= 100)
            continue;
        ++gaps;
        EXPECT_EQ(video[i].head.toHex(), "1700") << "after a gap at " << video[i - 1].timestamp;
        EXPECT_EQ(video[i + 1].head.toHex(), "1701");
        EXPECT_EQ(video[i + 1].timestamp, video[i].timestamp);
        int inside = 0;
        for (const auto &a : audio)
            inside += a.timestamp > video[i - 1].timestamp && a.timestamp < video[i].timestamp;
        EXPECT_GT(inside, 0);
    }
    EXPECT_GE(gaps, 1);
    // In the same session: the link was slow, never lost.
    for (const auto &[t, s] : states)
        EXPECT_NE(s.kind, State::Retrying) << s.text.toStdString();
}

// After a stall the ingest still holds the old connection and refuses the
// reconnection as "already publishing"; the publisher keeps trying and the
// stream is back live unaided once the ingest lets the old one go.
TEST_F(NginxTest, AfterAStallTheStreamComesBackDespiteAlreadyPublishing)
{
    const TestMedia media = makeTestMedia(10, 320, 180, 30, 400);
    ThrottleProxy proxy(nginx.rtmpPort);
    proxy.setHoldServerSide(true);
    auto p = publisher(QString("rtmp://127.0.0.1:%1/live").arg(proxy.port()), true, &media);
    p->start();
    ASSERT_TRUE(log.waitFor(isPublished, kEventually)) << log.text().toStdString();
    const Feeder feeder(*p, media);
    ASSERT_TRUE(log.waitFor([](const State &s) { return s == State::live(); }, kEventually)) << log.text().toStdString();
    ASSERT_TRUE(waitUntilVideoPassed(proxy));

    proxy.setRate(0); // the path stalls
    const size_t stalled = log.size();
    ASSERT_TRUE(log.waitFor([](const State &s) { return s.kind == State::Retrying; }, kEventually, stalled))
        << log.text().toStdString();
    proxy.setRate(-1); // the path is back; the ingest still holds the old publisher
    const size_t back = log.size();
    auto refused = [](const State &s) {
        return s.kind == State::Retrying && s.text.startsWith("O servidor ainda mantém a conexão anterior");
    };
    EXPECT_TRUE(log.waitFor(refused, kEventually, back)) << log.text().toStdString();
    ASSERT_TRUE(log.waitFor([](const State &s) { return s == State::live(); }, kEventually, back)) << log.text().toStdString();
    for (const auto &[t, s] : log.snapshot())
        EXPECT_NE(s.kind, State::Failed) << s.text.toStdString();
}

// The program starts again (after a crash, or a stop and a start) while the
// ingest still holds its old connection: the fresh start is refused as
// "already publishing", keeps trying and is live once the ingest lets go.
TEST_F(NginxTest, AFreshStartWhileTheIngestHoldsTheOldConnectionGoesLive)
{
    const TestMedia media = makeTestMedia(10, 320, 180, 30, 400);
    ThrottleProxy proxy(nginx.rtmpPort);
    proxy.setHoldServerSide(true);
    {
        auto old = publisher(QString("rtmp://127.0.0.1:%1/live").arg(proxy.port()), false, &media);
        old->start();
        ASSERT_TRUE(log.waitFor(isPublished, kEventually)) << log.text().toStdString();
        bool live;
        {
            const Feeder feeder(*old, media);
            live = log.waitFor([](const State &s) { return s == State::live(); }, kEventually);
        }
        ASSERT_TRUE(live) << log.text().toStdString();
        ASSERT_TRUE(waitUntilVideoPassed(proxy));
        // The program dies: nothing more reaches the ingest, which holds
        // the old stream until it finds it idle.
        proxy.setRate(0);
    }
    const size_t fresh = log.size();
    auto p = publisher(QString("rtmp://127.0.0.1:%1/live").arg(nginx.rtmpPort), true, &media);
    p->start();
    const Feeder feeder(*p, media);
    auto refused = [](const State &s) {
        return s.kind == State::Retrying && s.text.startsWith("O servidor ainda mantém a conexão anterior");
    };
    EXPECT_TRUE(log.waitFor(refused, kEventually, fresh)) << log.text().toStdString();
    ASSERT_TRUE(log.waitFor([](const State &s) { return s == State::live(); }, kEventually, fresh)) << log.text().toStdString();
    const auto states = log.snapshot();
    for (size_t i = fresh; i < states.size(); ++i)
        EXPECT_NE(states[i].second.kind, State::Failed) << states[i].second.text.toStdString();
}

// A port taken between being picked and nginx binding it: the server starts
// again on new ports instead of failing the test.
TEST(NginxPeerTest, StartsAgainOnNewPortsWhenOneIsTaken)
{
    if (!NginxPeer::available())
        GTEST_SKIP() << "nginx with the RTMP module is not installed";
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    NginxPeer nginx;
    bool first = true;
    nginx.pickPort = [&] { return std::exchange(first, false) ? taken.serverPort() : freeLoopbackPort(); };
    ASSERT_TRUE(nginx.start()) << nginx.errorLog().toStdString();
    EXPECT_EQ(nginx.starts, 2);
    EXPECT_NE(nginx.rtmpPort, taken.serverPort());
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, nginx.rtmpPort);
    EXPECT_TRUE(probe.waitForConnected(60'000));
}

// A port taken in the moment nginx comes back on it: it waits for the port
// and comes back there, as the client it serves knows no other.
TEST(NginxPeerTest, ComesBackOnItsPortsOnceOneTakenMeanwhileIsFree)
{
    if (!NginxPeer::available())
        GTEST_SKIP() << "nginx with the RTMP module is not installed";
    NginxPeer nginx;
    ASSERT_TRUE(nginx.start());
    nginx.kill();
    const int intruder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(intruder, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(nginx.rtmpPort);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(intruder, reinterpret_cast<const sockaddr *>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(intruder, 1), 0);
    std::thread leaves([&] {
        QElapsedTimer t;
        t.start();
        while (!nginx.errorLog().contains("Address already in use") && t.elapsed() < 20000)
            QThread::msleep(20);
        ::close(intruder);
    });
    EXPECT_TRUE(nginx.relaunch()) << nginx.errorLog().toStdString();
    leaves.join();
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, nginx.rtmpPort);
    EXPECT_TRUE(probe.waitForConnected(60'000));
}
