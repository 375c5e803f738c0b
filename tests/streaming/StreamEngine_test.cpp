// The programme engine with a hand-driven clock: ticks are run directly, so
// every picture is checked at an exact time.

#include "streaming/StreamEngine.h"

#include "devices/FrameSlot.h"
#include "graphics/Frame.h"
#include "graphics/renderer/GraphicsBus.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"
#include "streaming/PictureOps.h"
#include "streaming/RecordingYield.h"
#include "streaming/StreamLog.h"
#include "streaming/TestSource.h"

#include "HeldOpening.h"
#include "MediaCheck.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QScopeGuard>

#include <array>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <chrono>
#include <future>
#include <thread>

#include <unistd.h>

using namespace tvx;

namespace {

quint32 at(const Frame &f, int x, int y)
{
    return reinterpret_cast<const quint32 *>(f.bits() + size_t(y) * size_t(f.bytesPerLine()))[x];
}

int channel(quint32 p, int i) { return int((p >> (8 * i)) & 0xff); }

std::shared_ptr<FrameSlot> solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    auto slot = std::make_shared<FrameSlot>();
    slot->set(image);
    return slot;
}

StreamEngine::VideoConfig plain(int w = 64, int h = 36)
{
    StreamEngine::VideoConfig c;
    c.width = w;
    c.height = h;
    c.burnGraphics = false;
    return c;
}

// Both versions of a small programme, 30 fps, the 9:16 one the 16:9 turned.
StreamSettings smallProgramme(int w = 320, int h = 180)
{
    StreamSettings s;
    s.width = w;
    s.height = h;
    s.fps = 30;
    s.vertical.width = h;
    s.vertical.height = w;
    return s;
}

// A small programme recorded to MPEG-4.
StreamSettings smallRecording()
{
    StreamSettings s = smallProgramme();
    s.recordContainer = RecordContainer::mp4;
    return s;
}

QString logText()
{
    StreamLog::flush();
    QFile f(StreamLog::fileURL());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct Engine {
    explicit Engine(double start = 1000.0) : clock(start) {}
    ManualClock clock;
    Renderer renderer{clock, showLayers()};
    StreamEngine engine{renderer};
};

} // namespace

TEST(StreamEngineVideo, FadeBlendsWithTheEasedWeightThenCuts)
{
    Engine e;
    e.engine.configure(plain());
    const auto a = solid(64, 36, qRgb(10, 200, 50));
    const auto b = solid(64, 36, qRgb(250, 20, 100));
    e.engine.setProgram(a, 0);
    e.engine.runVideoTick();
    ASSERT_EQ(at(*e.engine.lastH(), 5, 5), qRgb(10, 200, 50));

    e.engine.setProgram(b, 1.0);
    struct Case {
        double p;
        int weight; // of the new programme, out of 256
    };
    for (const Case &c : {Case{0.0, 0}, Case{0.25, 32}, Case{0.5, 128}, Case{0.75, 224}, Case{1.0, 256}}) {
        e.clock.set(1000.0 + c.p);
        e.engine.runVideoTick();
        const quint32 px = at(*e.engine.lastH(), 30, 20);
        const quint32 from = qRgb(10, 200, 50), to = qRgb(250, 20, 100);
        for (int i = 0; i < 4; ++i) {
            const int expected = (channel(to, i) * c.weight + channel(from, i) * (256 - c.weight)) >> 8;
            EXPECT_NEAR(channel(px, i), expected, 1) << "p " << c.p << " channel " << i;
        }
    }
    // A cut shows the new source on the very next tick.
    const auto black = solid(64, 36, qRgb(0, 0, 0));
    e.engine.setProgram(a, 0);
    e.engine.runVideoTick();
    EXPECT_EQ(at(*e.engine.lastH(), 63, 35), qRgb(10, 200, 50));
    EXPECT_EQ(e.engine.renderedFrames(), 7);
}

TEST(StreamEngineVideo, EmptySourcesAreOpaqueBlackAndAFadeFromNothingRisesFromBlack)
{
    Engine e;
    e.engine.configure(plain());
    e.engine.runVideoTick();
    EXPECT_EQ(at(*e.engine.lastH(), 0, 0), 0xff000000u) << "nothing on air";
    auto empty = std::make_shared<FrameSlot>();
    e.engine.setProgram(empty, 0);
    e.engine.runVideoTick();
    EXPECT_EQ(at(*e.engine.lastH(), 1, 1), 0xff000000u) << "a slot with no picture yet";
    auto wrongFormat = std::make_shared<FrameSlot>();
    wrongFormat->set(QImage(64, 36, QImage::Format_RGB888));
    e.engine.setProgram(wrongFormat, 0);
    e.engine.runVideoTick();
    EXPECT_EQ(at(*e.engine.lastH(), 1, 1), 0xff000000u) << "a picture that is not BGRA";

    Engine f;
    f.engine.configure(plain());
    f.engine.setProgram(solid(64, 36, qRgb(200, 200, 200)), 2.0);
    f.clock.advance(1.0); // halfway
    f.engine.runVideoTick();
    EXPECT_NEAR(channel(at(*f.engine.lastH(), 3, 3), 1), 100, 1);
    EXPECT_EQ(channel(at(*f.engine.lastH(), 3, 3), 3), 255);
}

TEST(StreamEngineVideo, ASourceOfAnotherSizeIsStretchedAndOneOfTheSameSizeCopied)
{
    Engine e;
    e.engine.configure(plain(192, 108));
    // Four quadrants in a 128 x 72 picture.
    QImage quads(128, 72, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&quads);
        p.fillRect(0, 0, 64, 36, QColor(255, 0, 0));
        p.fillRect(64, 0, 64, 36, QColor(0, 255, 0));
        p.fillRect(0, 36, 64, 36, QColor(0, 0, 255));
        p.fillRect(64, 36, 64, 36, QColor(255, 255, 255));
    }
    auto slot = std::make_shared<FrameSlot>();
    slot->set(quads);
    e.engine.setProgram(slot, 0);
    e.engine.runVideoTick();
    const auto frame = e.engine.lastH();
    ASSERT_EQ(frame->width(), 192);
    EXPECT_EQ(at(*frame, 2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(at(*frame, 189, 2), qRgb(0, 255, 0));
    EXPECT_EQ(at(*frame, 2, 105), qRgb(0, 0, 255));
    EXPECT_EQ(at(*frame, 189, 105), qRgb(255, 255, 255));

    // A picture of the output's size is copied bit for bit.
    const QImage pattern = TestSource::picture(192, 108, 7);
    slot->set(pattern);
    e.engine.runVideoTick();
    const auto copy = e.engine.lastH();
    for (int y = 0; y < 108; ++y)
        ASSERT_EQ(std::memcmp(copy->bits() + y * copy->bytesPerLine(), pattern.constScanLine(y), 192 * 4), 0) << y;
    EXPECT_NE(copy, frame) << "each tick takes a fresh frame; the one handed out stays as it was";
    EXPECT_EQ(at(*frame, 2, 2), qRgb(255, 0, 0));

    // A new size takes effect at the next tick.
    e.engine.configure(plain(96, 54));
    e.engine.runVideoTick();
    EXPECT_EQ(e.engine.lastH()->width(), 96);
    EXPECT_EQ(e.engine.lastH()->height(), 54);
}

TEST(StreamEngineVideo, AFadeBetweenStretchedPicturesIsBothStretchedThenMixed)
{
    struct Case {
        QSize from, to;
    };
    for (const Case &c : {Case{{32, 18}, {32, 18}}, Case{{32, 18}, {80, 45}}, Case{{48, 27}, {48, 27}}}) {
        Engine e;
        e.engine.configure(plain(48, 27));
        const QImage from = TestSource::picture(c.from.width(), c.from.height(), 3);
        const QImage to = TestSource::picture(c.to.width(), c.to.height(), 40);
        auto a = std::make_shared<FrameSlot>(), b = std::make_shared<FrameSlot>();
        a->set(from);
        b->set(to);
        e.engine.setProgram(a, 0);
        e.engine.setProgram(b, 2.0);
        e.clock.advance(1.0); // halfway: an eased weight of one half
        e.engine.runVideoTick();

        Frame expected(48, 27), mixed(48, 27);
        const PixelView ev{expected.bits(), 48, 27, expected.bytesPerLine()};
        const PixelView mv{mixed.bits(), 48, 27, mixed.bytesPerLine()};
        PictureScaler().scale(from, ev);
        PictureScaler().scale(to, mv);
        blendInto(ev, mv, 0.5);
        const auto frame = e.engine.lastH();
        for (int y = 0; y < 27; ++y)
            for (int x = 0; x < 48; ++x)
                for (int i = 0; i < 4; ++i)
                    ASSERT_NEAR(channel(at(*frame, x, y), i), channel(at(expected, x, y), i), 1)
                        << c.from.width() << " to " << c.to.width() << " at " << x << "," << y;
    }
}

TEST(StreamEngineVideo, BurntInGraphicsEqualTheBusFrame)
{
    Engine e;
    StreamEngine::VideoConfig c = plain(640, 360);
    c.burnGraphics = true;
    e.engine.configure(c);
    e.renderer.write([&](GraphicsState &s) {
        s.crawlText = QStringLiteral("AO VIVO — teste de gravação");
        s.crawl = Fade{1, 1, 0, 0};
        s.clock = Fade{1, 1, 0, 0};
    });
    e.engine.setProgram(solid(640, 360, qRgb(0, 0, 0)), 0);
    e.engine.runVideoTick();
    const auto frame = e.engine.lastH();
    const auto graphics = e.renderer.bus().frame(640, 360); // the same frame: the clock has not moved
    ASSERT_TRUE(frame && graphics);
    int drawn = 0;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            const quint32 g = at(*graphics, x, y), f = at(*frame, x, y);
            if (g >> 24)
                ++drawn;
            for (int i = 0; i < 3; ++i)
                ASSERT_NEAR(channel(f, i), channel(g, i), 1) << x << "," << y;
            ASSERT_EQ(channel(f, 3), 255);
        }
    EXPECT_GT(drawn, 2000) << "the crawl and the clock are on air";

    // Off: the frame carries no graphics.
    c.burnGraphics = false;
    e.engine.configure(c);
    e.engine.runVideoTick();
    const auto bare = e.engine.lastH();
    for (int y = 0; y < 360; y += 7)
        for (int x = 0; x < 640; x += 7)
            ASSERT_EQ(at(*bare, x, y), 0xff000000u);
}

TEST(StreamEngineVideo, TheVerticalVersionPlacesTheProgrammeOnItsBackground)
{
    struct Case {
        double scale, videoY;
        int x0, x1, y0, y1; // programme pixels expected (inclusive), on a 1080 x 1920 canvas
    };
    const Case cases[] = {
        {1.0, 0.42, 0, 1079, 503, 1109}, // rows 502…1110 hold programme, the edges blended
        {0.1, 0.5, 433, 646, 901, 1018},  // 0.1 acts as 0.2: 216 wide, centred
        {2.0, 0.5, 0, 1079, 354, 1565},
    };
    for (const Case &k : cases) {
        Engine e;
        StreamEngine::VideoConfig c = plain(1920, 1080);
        c.needVertical = true;
        c.vertical.videoScale = k.scale;
        c.vertical.videoY = k.videoY;
        c.vertical.bgColor = RGBA{0, 0, 1, 0.5}; // the alpha is not used: the background is opaque
        e.engine.configure(c);
        e.engine.setProgram(solid(1920, 1080, qRgb(255, 0, 0)), 0);
        e.engine.runVideoTick();
        const auto v = e.engine.lastV();
        ASSERT_TRUE(v);
        ASSERT_EQ(v->width(), 1080);
        ASSERT_EQ(v->height(), 1920);
        EXPECT_EQ(at(*v, (k.x0 + k.x1) / 2, (k.y0 + k.y1) / 2), qRgb(255, 0, 0)) << k.scale;
        EXPECT_EQ(at(*v, k.x0, k.y0), qRgb(255, 0, 0)) << k.scale;
        EXPECT_EQ(at(*v, k.x1, k.y1), qRgb(255, 0, 0)) << k.scale;
        EXPECT_EQ(at(*v, std::max(k.x0 - 2, 0), k.y0 - 3), qRgb(0, 0, 255)) << k.scale;
        EXPECT_EQ(at(*v, k.x1, k.y1 + 3), qRgb(0, 0, 255)) << k.scale;
        if (k.x0 > 2) {
            EXPECT_EQ(at(*v, k.x0 - 2, (k.y0 + k.y1) / 2), qRgb(0, 0, 255)) << k.scale;
        }
    }
}

TEST(StreamEngineVideo, TheVerticalVersionFollowsItsImagesAndIsMadeOnlyWhenWanted)
{
    Engine e;
    const QString folder = test::freshFolder("vertical");
    QImage bg(100, 100, QImage::Format_ARGB32);
    bg.fill(qRgb(0, 255, 0));
    ASSERT_TRUE(bg.save(folder + "/fundo.png"));
    QImage overlay(10, 20, QImage::Format_ARGB32);
    overlay.fill(Qt::transparent);
    for (int x = 0; x < 10; ++x)
        overlay.setPixel(x, 0, qRgb(255, 255, 0)); // a yellow band over the top
    ASSERT_TRUE(overlay.save(folder + "/moldura.png"));

    StreamEngine::VideoConfig c = plain(192, 108);
    c.vertical.width = 108;
    c.vertical.height = 192;
    c.vertical.bgImagePath = folder + "/fundo.png";
    c.vertical.overlayImagePath = folder + "/moldura.png";
    // As the controller does: decoded before they are published.
    e.renderer.reloadImage(*c.vertical.bgImagePath);
    e.renderer.reloadImage(*c.vertical.overlayImagePath);
    e.engine.configure(c);
    e.engine.runVideoTick();
    EXPECT_FALSE(e.engine.lastV()) << "no vertical encoder, recorder or need";

    c.needVertical = true;
    e.engine.configure(c);
    e.engine.runVideoTick();
    auto v = e.engine.lastV();
    ASSERT_TRUE(v);
    EXPECT_EQ(at(*v, 50, 2), qRgb(255, 255, 0)) << "overlay on top";
    EXPECT_EQ(at(*v, 50, 40), qRgb(0, 255, 0)) << "background image";
    EXPECT_EQ(at(*v, 50, 80), 0xff000000u) << "programme (black)";

    // Only the overlay changes: the background stays, the overlay goes.
    c.vertical.overlayImagePath.reset();
    e.engine.configure(c);
    e.engine.runVideoTick();
    v = e.engine.lastV();
    EXPECT_EQ(at(*v, 50, 2), qRgb(0, 255, 0));

    // A canvas side of 0 becomes 16 pixels.
    c.vertical.width = 0;
    e.engine.configure(c);
    e.engine.runVideoTick();
    EXPECT_EQ(e.engine.lastV()->width(), 16);

    c.needVertical = false;
    e.engine.configure(c);
    e.engine.runVideoTick();
    EXPECT_FALSE(e.engine.lastV());
}

// The tick never waits for a file (a picture not decoded yet is absent
// until it is), and a picture chosen again under the same name shows.
TEST(StreamEngineVideo, TheVerticalTickNeverReadsAFileAndShowsAPictureChosenAgain)
{
    Engine e;
    const QString folder = test::freshFolder("vertical-files");
    test::BlockingFile slow(folder + "/lento.png");
    StreamEngine::VideoConfig c = plain(192, 108);
    c.vertical.width = 108;
    c.vertical.height = 192;
    c.needVertical = true;
    e.engine.configure(c);
    // The main thread reads the new picture; the programme goes on meanwhile.
    c.vertical.bgImagePath = slow.path();
    auto configuring = std::async(std::launch::async, [&] { e.engine.configure(c); });
    ASSERT_TRUE(slow.waitForReader());
    auto tick = std::async(std::launch::async, [&] { e.engine.runVideoTick(); });
    EXPECT_EQ(tick.wait_for(std::chrono::minutes(2)), std::future_status::ready) << "the tick read the file";
    slow.release();
    configuring.wait();
    tick.wait();
    e.engine.runVideoTick();
    e.renderer.waitForDecodes();

    const QString path = folder + "/fundo.png";
    for (const QRgb colour : {qRgb(255, 0, 0), qRgb(0, 0, 255)}) {
        QImage bg(100, 100, QImage::Format_ARGB32);
        bg.fill(colour);
        ASSERT_TRUE(bg.save(path));
        e.renderer.reloadImage(path);
        c.vertical.bgImagePath = path;
        e.engine.configure(c);
        e.engine.runVideoTick();
        ASSERT_TRUE(e.engine.lastV());
        EXPECT_EQ(at(*e.engine.lastV(), 50, 40), colour);
    }
}

TEST(StreamEngineVideo, StatisticsCountTicksAndReset)
{
    Engine e;
    e.engine.configure(plain());
    for (int i = 0; i < 3; ++i)
        e.engine.runVideoTick();
    e.clock.advance(0.1);
    const auto first = e.engine.takeVideoStats();
    EXPECT_NEAR(first.fps, 30.0, 0.01);
    EXPECT_GE(first.avgMs, 0.0);
    EXPECT_GE(first.maxMs, first.avgMs);
    EXPECT_EQ(first.late, 0) << "the hand-driven clock does not move during a tick";
    const auto second = e.engine.takeVideoStats();
    EXPECT_EQ(second.fps, 0.0);
    EXPECT_EQ(second.avgMs, 0.0);
    EXPECT_EQ(second.maxMs, 0.0);
}

TEST(StreamEngineVideo, LateTicksRepeatTheLastPictureSoTheRecordingKeepsEveryGridSlot)
{
    Engine e;
    const StreamSettings s = smallRecording();
    e.engine.applySettings(s);
    e.engine.setProgram(solid(320, 180, qRgb(40, 90, 200)), 0);
    const QString folder = test::freshFolder("grade");
    QString error;
    ASSERT_TRUE(e.engine.startRecording(folder + "/h.mp4", folder + "/v.mp4", s, &error)) << error.toStdString();
    // Slots 3, 7 and 11 skipped by late ticks; each tick waits until both
    // recorders have encoded what it gave them, so their encoders (three
    // pictures queued at most) never fall behind.
    const auto drained = [&] {
        return e.engine.outputStats(StreamEngine::Output::recordH).backlog == 0
               && e.engine.outputStats(StreamEngine::Output::recordV).backlog == 0;
    };
    const qint64 run[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
    for (const qint64 slot : run) {
        e.engine.runVideoTick(slot);
        ASSERT_TRUE(test::processEventsUntil(drained, 120000)) << "slot " << slot;
    }
    e.engine.stopRecording(nullptr);
    ASSERT_TRUE(e.engine.waitForRecordings(120000));
    for (const QString name : {"h.mp4", "v.mp4"}) {
        const std::vector<double> times = test::pictureTimes(test::findProgram("ffprobe"), folder + "/" + name);
        ASSERT_EQ(times.size(), 15u) << name.toStdString() << ": every slot from 0 to 14 holds a picture";
        for (size_t i = 0; i < 15; ++i)
            EXPECT_NEAR(times[i] - times[0], i / 30.0, 0.002) << name.toStdString() << " " << i;
    }
}

TEST(StreamEngineAudio, TheClockPullsWhatIsDueAndSkipsAStall)
{
    Engine e(0.0); // whole samples from time 0 on
    e.engine.resetClock();
    e.engine.runAudioTick();
    EXPECT_EQ(e.engine.audioFramesProduced(), 0) << "nothing due";
    e.clock.advance(0.05);
    e.engine.runAudioTick();
    EXPECT_EQ(e.engine.audioFramesProduced(), 2400);
    e.clock.advance(0.01);
    e.engine.runAudioTick();
    EXPECT_EQ(e.engine.audioFramesProduced(), 2880);
    // More than a second behind: 480 frames, and the clock catches up.
    e.clock.advance(1.5);
    e.engine.runAudioTick();
    EXPECT_EQ(e.engine.audioFramesProduced(), 74880); // 1.56 s
}

// The player and the inputs push while the engine is stopped: when it
// starts, the mix begins from each strip's target, not from that backlog.
TEST(StreamEngineAudio, StartingDropsWhatQueuedWhileStopped)
{
    Engine e;
    AudioChannel ch;
    ch.deviceID = QStringLiteral("media:player");
    e.engine.mixer().configure({ch}, 0.0, false, false, -1.0);
    const std::vector<float> backlog(9000, 0.1f);
    e.engine.mixer().push(ch.deviceID, {backlog, backlog});
    ASSERT_DOUBLE_EQ(e.engine.mixer().queueMs().value(ch.id) * 48, 9000);
    e.engine.start();  // the manual clock stands still: nothing is pulled
    EXPECT_TRUE(test::processEventsUntil([&] { return e.engine.mixer().queueMs().value(ch.id) * 48 == AudioMixer::kPrime; }))
        << e.engine.mixer().queueMs().value(ch.id) * 48;
    e.engine.stop();
}

TEST(StreamEngineRecording, AFailureIsPassedOnAtOnceAndQuittingWaitsForFilesStillClosing)
{
    // Real time: the recorder's writer needs pictures and keyframes.
    Renderer renderer{MediaClock::system(), showLayers()};
    StreamEngine engine(renderer);
    StreamSettings s = smallRecording();
    s.keyframeSeconds = 1;
    engine.applySettings(s);
    TestSource source(320, 180, 30, &engine.mixer(), QStringLiteral("teste:tom"));
    source.start();
    engine.setProgram(source.slot(), 0);

    std::atomic<int> failures{0};
    QString failedPath, reason;
    engine.setOnRecordingFailed([&](const QString &path, const QString &why) {
        failedPath = path;
        reason = why;
        ++failures;
    });
    const QString folder = test::freshFolder("gravacoes");
    const QString doomed = test::freshFolder("pasta-removida");
    QString error;
    ASSERT_TRUE(engine.startRecording(doomed + "/h.mp4", {}, s, &error)) << error.toStdString();
    EXPECT_TRUE(engine.recording());
    engine.start();
    // Once the file has begun (its first keyframe is in), its folder goes.
    ASSERT_TRUE(test::processEventsUntil([&] { return QFileInfo(doomed + "/h.mp4").size() > 0; }, 120000));
    ASSERT_TRUE(QDir(doomed).removeRecursively());
    test::processEventsUntil([&] { return failures > 0; }, 120000);
    EXPECT_EQ(failures, 1) << "told while the recording still runs";
    EXPECT_EQ(failedPath, doomed + "/h.mp4");
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(engine.recording()) << "the live control decides what to do";
    engine.stopRecording(nullptr);

    // A recording stopped just before quitting is complete when shut-down returns.
    ASSERT_TRUE(engine.startRecording(folder + "/h.mp4", folder + "/v.mp4", s, &error)) << error.toStdString();
    // Until both files have begun (their first keyframe is in).
    test::processEventsUntil([&] { return QFileInfo(folder + "/h.mp4").size() > 0 && QFileInfo(folder + "/v.mp4").size() > 0; },
                    120000);
    std::atomic<int> completed{0};
    engine.stopRecording([&](const QString &, const QString &e, bool) {
        EXPECT_TRUE(e.isEmpty()) << e.toStdString();
        ++completed;
    });
    EXPECT_FALSE(engine.recording());
    engine.finishRecordings({});
    EXPECT_EQ(completed, 2);
    engine.stop();
    source.stop();
    EXPECT_GT(QFileInfo(folder + "/h.mp4").size(), 1000);
    EXPECT_GT(QFileInfo(folder + "/v.mp4").size(), 1000);
}

TEST(StreamEnginePublishers, EncodersLiveWhilePublishersOfTheirFormatDo)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    StreamEngine engine(renderer);
    StreamSettings s = smallProgramme();
    s.vertical.videoKbps = 800;
    s.videoKbps = 1200;
    s.autoReconnect = false;
    // Nobody listens there: the publishers only try.
    const auto endpoint = RTMPEndpoint::parse(QString("rtmp://127.0.0.1:%1/live").arg(test::freeLoopbackPort()), "k");
    ASSERT_TRUE(endpoint);
    const QUuid h = QUuid::createUuid(), v = QUuid::createUuid();
    engine.startPublisher(h, QStringLiteral("Canal A"), *endpoint, StreamFormat::horizontal, s, {});
    engine.startPublisher(h, QStringLiteral("Canal A"), *endpoint, StreamFormat::horizontal, s, {});
    engine.startPublisher(v, QStringLiteral("Canal B"), *endpoint, StreamFormat::vertical, s, {});
    EXPECT_EQ(engine.publisherIDs().size(), 2u);
    engine.waitForOpenings();
    ASSERT_TRUE(engine.videoBitrate(StreamFormat::horizontal));
    EXPECT_EQ(engine.videoBitrate(StreamFormat::horizontal)->target, 1200);
    ASSERT_TRUE(engine.videoBitrate(StreamFormat::vertical));
    EXPECT_EQ(engine.videoBitrate(StreamFormat::vertical)->current, 800);

    EXPECT_TRUE(engine.stopPublisher(v));
    EXPECT_FALSE(engine.stopPublisher(v));
    EXPECT_FALSE(engine.videoBitrate(StreamFormat::vertical));
    EXPECT_TRUE(engine.videoBitrate(StreamFormat::horizontal));

    engine.stopOutputs();
    EXPECT_TRUE(engine.publisherIDs().empty());
    EXPECT_FALSE(engine.videoBitrate(StreamFormat::horizontal));

    const QString log = logText();
    EXPECT_TRUE(log.contains("startPublisher Canal A horizontal 320x180@30 — codificador ok")) << log.toStdString();
    EXPECT_TRUE(log.contains("startPublisher Canal A: já existe um publicador para este destino"));
    EXPECT_TRUE(log.contains("startPublisher Canal B vertical 180x320@30 — codificador ok"));
    EXPECT_TRUE(log.contains("stopOutputs —  (StreamEngine_test.cpp:")) << "an empty reason leaves two spaces";
}

TEST(StreamEnginePublishers, StartsReturnAtOnceAndAStopDuringTheOpeningLeavesNothing)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    StreamEngine engine(renderer);
    StreamSettings s;
    s.width = 320;
    s.height = 180;
    s.autoReconnect = false;
    const auto endpoint = RTMPEndpoint::parse(QString("rtmp://127.0.0.1:%1/live").arg(test::freeLoopbackPort()), "k");
    ASSERT_TRUE(endpoint);
    test::HeldOpening held;
    engine.setBeforeOpen(held.hook());

    const QUuid id = QUuid::createUuid();
    std::atomic<int> reports{0};
    engine.startPublisher(id, QStringLiteral("Aberto"), *endpoint, StreamFormat::horizontal, s,
                          [&](const RTMPPublisherState &) { ++reports; });
    ASSERT_TRUE(held.waitEntered(1));
    // Counted as started while its encoders open; a second start is refused.
    EXPECT_TRUE(engine.hasPublisher(id));
    engine.startPublisher(id, QStringLiteral("Aberto"), *endpoint, StreamFormat::horizontal, s, {});
    EXPECT_FALSE(engine.videoBitrate(StreamFormat::horizontal));

    engine.stopOutputs();
    EXPECT_FALSE(engine.hasPublisher(id));
    held.release();
    engine.waitForOpenings();

    EXPECT_TRUE(engine.publisherIDs().empty());
    EXPECT_FALSE(engine.videoBitrate(StreamFormat::horizontal));
    EXPECT_EQ(reports.load(), 0);
    const QString log = logText();
    EXPECT_FALSE(log.contains("startPublisher Aberto horizontal")) << log.toStdString();
    EXPECT_TRUE(log.contains("startPublisher Aberto: já existe um publicador para este destino"));

    // Released, the same start makes the publisher.
    engine.startPublisher(id, QStringLiteral("Aberto"), *endpoint, StreamFormat::horizontal, s, {});
    engine.waitForOpenings();
    EXPECT_TRUE(engine.videoBitrate(StreamFormat::horizontal));
    engine.stopOutputs();
}

// The recorders open on the opening thread: a start returns at once, counted
// as recording; a stop before the open ends leaves no file, and waiting for
// the recordings (as quitting does) waits for that open too.
TEST(StreamEngineRecording, StartsReturnAtOnceAndAStopDuringTheOpenLeavesNoFile)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    StreamEngine engine(renderer);
    const StreamSettings s = smallRecording();
    test::HeldOpening held;
    engine.setBeforeOpen(held.hook());
    const QString folder = test::freshFolder("abrindo");
    std::mutex m;
    QStringList reports;
    const auto report = [&](const QString &error) {
        std::lock_guard g(m);
        reports << error;
    };

    engine.startRecording(folder + "/h.mp4", folder + "/v.mp4", s, report);
    ASSERT_TRUE(held.waitEntered(1));
    EXPECT_TRUE(engine.recording()) << "counted as recording while it opens";
    engine.stopRecording(nullptr);
    EXPECT_FALSE(engine.recording());
    EXPECT_FALSE(engine.waitForRecordings(0)) << "the open is still under way";
    held.release();
    ASSERT_TRUE(engine.waitForRecordings(120000));
    EXPECT_FALSE(engine.recording());
    EXPECT_EQ(reports, QStringList{QString()});
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << "nothing was recorded";

    // A file that cannot be made: the reason comes back, nothing records.
    engine.startRecording(folder + "/h.mp4", folder + "/sem-pasta/v.mp4", s, report);
    engine.waitForOpenings();
    EXPECT_FALSE(engine.recording());
    ASSERT_EQ(reports.size(), 2);
    EXPECT_FALSE(reports.back().isEmpty());
    ASSERT_TRUE(engine.waitForRecordings(120000));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << "the begun horizontal file is removed";
}

// The operator's press starts the recording: the programme from then on
// is kept while the files open (an opening held here, as on a busy machine),
// and the recording's time runs from its first picture in a file.
TEST(StreamEngineRecording, PicturesFromThePressAreKeptWhileTheFilesOpen)
{
    Engine e;
    const StreamSettings s = smallRecording();
    e.engine.applySettings(s);
    e.engine.setProgram(solid(320, 180, qRgb(200, 60, 40)), 0);
    test::HeldOpening held;
    e.engine.setBeforeOpen(held.hook());
    const QString folder = test::freshFolder("desde-o-toque");
    std::promise<QString> opened;
    std::atomic<int> firstPictures{0};
    e.engine.startRecording(folder + "/h.mp4", folder + "/v.mp4", s,
                            [&](const QString &error) { opened.set_value(error); },
                            [&](qint64 msAgo) {
                                EXPECT_GE(msAgo, 0);
                                ++firstPictures;
                            });
    ASSERT_TRUE(held.waitEntered(1));
    // A second of programme while the files are still to be made.
    for (qint64 slot = 0; slot < 30; ++slot)
        e.engine.runVideoTick(slot);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(firstPictures, 0) << "nothing is in a file yet";
    EXPECT_EQ(e.engine.outputStats(StreamEngine::Output::recordH).dropped, 0u);
    held.release();
    ASSERT_EQ(opened.get_future().get(), QString());
    const auto drained = [&] {
        return e.engine.outputStats(StreamEngine::Output::recordH).backlog == 0
               && e.engine.outputStats(StreamEngine::Output::recordV).backlog == 0;
    };
    for (qint64 slot = 30; slot < 45; ++slot) {
        e.engine.runVideoTick(slot);
        ASSERT_TRUE(test::processEventsUntil(drained, 120000)) << "slot " << slot;
    }
    ASSERT_TRUE(test::processEventsUntil([&] { return firstPictures > 0; }, 120000));
    std::mutex m;
    std::map<QString, qint64> kept;
    e.engine.stopRecording([&](const QString &path, const QString &error, qint64 keptMs) {
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        std::lock_guard g(m);
        kept[QFileInfo(path).fileName()] = keptMs;
    });
    ASSERT_TRUE(e.engine.waitForRecordings(120000));
    EXPECT_EQ(firstPictures, 1) << "told once, by whichever version wrote first";
    for (const QString name : {"h.mp4", "v.mp4"}) {
        const test::ProgramRun r = test::runProgram(test::findProgram("ffprobe"),
                                                    {"-v", "error", "-select_streams", "v", "-show_entries",
                                                     "packet=pts_time", "-of", "csv=p=0", folder + "/" + name});
        EXPECT_EQ(QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts).size(), 45)
            << name.toStdString() << ": every picture from the press on";
        EXPECT_NEAR(double(kept[name]), 1500, 40) << name.toStdString();
    }
}

namespace {

using Output = StreamEngine::Output;

// A machine too slow for every output: an encode runs only when the test
// lets it, so the test decides how much the machine can do per picture.
class SlowMachine {
public:
    void gate(Output output)
    {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return free_ || permits_[size_t(output)] > 0; });
        if (!free_)
            --permits_[size_t(output)];
    }
    // Lets one encode of `output` run and waits until it is done.
    void runOne(StreamEngine &engine, Output output)
    {
        const int before = engine.outputStats(output).backlog;
        {
            std::lock_guard guard(lock_);
            ++permits_[size_t(output)];
        }
        changed_.notify_all();
        for (int i = 0; i < 20000 && engine.outputStats(output).backlog >= before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void runFreely()
    {
        {
            std::lock_guard guard(lock_);
            free_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::array<int, 4> permits_{};
    bool free_ = false;
};

} // namespace

TEST(StreamEngineOverload, TheRecordingSkipsPicturesSoTheStreamKeepsAllOfItsOwn)
{
    const QString ffprobe = test::findProgram("ffprobe");
    if (ffprobe.isEmpty())
        GTEST_SKIP() << "ffprobe not installed";
    SlowMachine machine; // outlives the engine, whose encoders wait on it
    Engine e;
    e.engine.configure(plain(160, 96));
    auto slot = std::make_shared<FrameSlot>();
    e.engine.setProgram(slot, 0);
    e.engine.setBeforeEncode([&](Output output) { machine.gate(output); });
    struct Release {
        SlowMachine &m;
        ~Release() { m.runFreely(); } // an assertion that fails must not leave an encoder waiting
    } release{machine};

    StreamSettings s;
    s.width = 160;
    s.height = 96;
    s.videoKbps = 400;
    s.autoReconnect = false;
    s.recordContainer = RecordContainer::mp4;
    const auto endpoint = RTMPEndpoint::parse(QString("rtmp://127.0.0.1:%1/live").arg(test::freeLoopbackPort()), "k");
    ASSERT_TRUE(endpoint);
    e.engine.startPublisher(QUuid::createUuid(), QStringLiteral("Canal"), *endpoint, StreamFormat::horizontal, s, {});
    e.engine.waitForOpenings();
    const QString file = test::freshFolder("sobrecarga") + "/h.mp4";
    QString error;
    ASSERT_TRUE(e.engine.startRecording(file, {}, s, &error)) << error.toStdString();
    e.engine.resetClock();

    // Room for three encodes every two pictures, taken in turn by the
    // encoders with work: without giving way, stream and recording would
    // each get three of every four pictures.
    const int overloaded = 90;
    int turn = 0;
    for (int tick = 0; tick < overloaded; ++tick) {
        slot->set(TestSource::picture(160, 96, tick));
        e.engine.runVideoTick();
        e.clock.advance(1.0 / 30);
        for (int n = tick % 2 ? 2 : 1; n > 0; --n) {
            for (int tries = 0; tries < 2; ++tries, ++turn) {
                const Output next = turn % 2 ? Output::recordH : Output::streamH;
                if (e.engine.outputStats(next).backlog > 0) {
                    machine.runOne(e.engine, next);
                    ++turn;
                    break;
                }
            }
        }
    }
    const auto stream = e.engine.outputStats(Output::streamH);
    const auto record = e.engine.outputStats(Output::recordH);
    EXPECT_EQ(stream.dropped, 0u) << "the stream keeps every picture";
    EXPECT_GE(record.dropped, quint64(overloaded / 2 - 6)) << "the recording gives way";
    EXPECT_LE(record.dropped, quint64(overloaded / 2 + 6)) << "but only as much as the load needs";
    e.engine.runAdaptTick();
    EXPECT_TRUE(logText().contains(QStringLiteral("imagens descartadas (sobrecarga) — transmissão: horizontal 0, "
                                                  "vertical 0; gravação: horizontal %1, vertical 0")
                                       .arg(record.dropped)));

    // The machine keeps up again: every picture goes to both.
    machine.runFreely();
    const int relieved = 6;
    for (int tick = 0; tick < relieved; ++tick) {
        // A loaded machine may still be encoding: wait for both, or the
        // recording rightly gives way again.
        for (int i = 0; i < 20000 && (e.engine.outputStats(Output::streamH).backlog > 0 ||
                                      e.engine.outputStats(Output::recordH).backlog > 0);
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        e.engine.runVideoTick();
        e.clock.advance(1.0 / 30);
    }
    const quint64 dropsBefore = record.dropped;
    e.engine.stopRecording(nullptr);
    ASSERT_TRUE(e.engine.waitForRecordings(120000));
    EXPECT_EQ(e.engine.outputStats(Output::streamH).dropped, 0u);

    // Every picture the recording kept is in the file at its own time, so
    // the file lasts as long as the recording did.
    const auto run = test::runProgram(ffprobe, {"-v", "error", "-select_streams", "v", "-show_entries",
                                                "packet=pts_time", "-of", "csv=p=0", file});
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    const int total = overloaded + relieved;
    EXPECT_EQ(quint64(lines.size()), quint64(total) - dropsBefore);
    double last = -1;
    for (const QByteArray &line : lines) {
        const double t = line.trimmed().toDouble();
        EXPECT_NEAR(t * 30, std::round(t * 30), 0.05) << "on the 30 fps grid: " << t;
        EXPECT_GT(t, last);
        last = t;
    }
    EXPECT_NEAR(last, (total - 1) / 30.0, 0.002) << "the last picture at its own time";
    const QJsonObject info = test::probe(ffprobe, file, false);
    EXPECT_NEAR(info.value("format").toObject().value("duration").toString().toDouble(), total / 30.0, 1.5 / 30);
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("gravação h.mp4: %1 imagens, %2 descartadas")
                                 .arg(quint64(total) - dropsBefore)
                                 .arg(dropsBefore)))
        << log.toStdString();
}

TEST(StreamEngineOverload, ARecordingNeverSkipsForLongerThanASecond)
{
    // Slots of a 30 fps grid. Its first picture is always taken; behind
    // means three pictures in a stream encoder's hand (from slot 2 to 64),
    // or a recorder's encoder full (slots 66 and 67). A picture is taken when
    // skipping it would let the next one come more than a second after the
    // last taken: 1033 ms is a second after 33 ms.
    RecordingYield yield(3, 1000);
    std::vector<int> taken;
    for (int n = 0; n < 70; ++n) {
        const int backlog = n == 0 ? 5 : n == 1 ? 2 : n < 65 ? 3 : 0;
        if (yield.recordersTake(backlog, n == 66 || n == 67, std::llround(n * 1000.0 / 30)))
            taken.push_back(n);
    }
    EXPECT_EQ(taken, (std::vector<int>{0, 1, 31, 61, 65, 68, 69}));
    EXPECT_TRUE(yield.recordersTake(3, false, 500)) << "the clock began again";
}

namespace {

// Encoders run freely unless the test holds one: a held encoder stands
// still, as an encode of low priority does while the processor is busy.
class Holds {
public:
    void gate(Output output)
    {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return !held_[size_t(output)]; });
    }
    void set(Output output, bool held)
    {
        {
            std::lock_guard guard(lock_);
            held_[size_t(output)] = held;
        }
        changed_.notify_all();
    }
    bool held(Output output)
    {
        std::lock_guard guard(lock_);
        return held_[size_t(output)];
    }
    void releaseAll()
    {
        for (const Output o : {Output::streamH, Output::streamV, Output::recordH, Output::recordV})
            set(o, false);
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::array<bool, 4> held_{};
};

// The 16:9 encode serving two destinations, the 9:16 one serving a third,
// and the 16:9 programme recorded; small pictures, slots run by hand.
struct ThreeStreamsAndARecording {
    Holds holds; // outlives the engine, whose encoders wait on it
    Engine e;
    std::shared_ptr<FrameSlot> slot = std::make_shared<FrameSlot>();
    QString file;
    qint64 produced = 0; // pictures the engine composed for the recording

    explicit ThreeStreamsAndARecording(const QString &folder)
    {
        StreamSettings s = smallProgramme(160, 96);
        s.videoKbps = 400;
        s.vertical.videoKbps = 300;
        s.autoReconnect = false;
        s.recordContainer = RecordContainer::mov;
        e.engine.applySettings(s);
        e.engine.setProgram(slot, 0);
        e.engine.setBeforeEncode([this](Output output) { holds.gate(output); });
        const QString url = QString("rtmp://127.0.0.1:%1/live").arg(test::freeLoopbackPort());
        e.engine.startPublisher(QUuid::createUuid(), "RTMP", *RTMPEndpoint::parse(url, "a"), StreamFormat::horizontal, s, {});
        e.engine.startPublisher(QUuid::createUuid(), "RTMPS", *RTMPEndpoint::parse(url, "b"), StreamFormat::horizontal, s, {});
        e.engine.startPublisher(QUuid::createUuid(), "9:16", *RTMPEndpoint::parse(url, "c"), StreamFormat::vertical, s, {});
        e.engine.waitForOpenings();
        file = test::freshFolder(folder) + "/h.mov";
        QString error;
        recording = e.engine.startRecording(file, {}, s, &error);
    }
    ~ThreeStreamsAndARecording() { holds.releaseAll(); } // a failed assertion leaves no encoder waiting

    // Runs a slot, then lets every encoder not held finish what it has: a
    // machine with room to spare.
    bool run(qint64 n)
    {
        slot->set(TestSource::picture(160, 96, quint64(n)));
        const qint64 before = e.engine.renderedFrames();
        e.engine.runVideoTick(n);
        produced += e.engine.renderedFrames() - before;
        return drained();
    }
    bool drained()
    {
        return test::processEventsUntil([&] {
            for (const Output o : {Output::streamH, Output::streamV, Output::recordH})
                if (!holds.held(o) && e.engine.outputStats(o).backlog > 0)
                    return false;
            return true;
        }, 120000);
    }
    // The recording's picture times in seconds, in order.
    std::vector<double> finish()
    {
        holds.releaseAll();
        e.engine.stopRecording(nullptr);
        if (!e.engine.waitForRecordings(120000))
            return {};
        return test::pictureTimes(test::findProgram("ffprobe"), file);
    }
    static double longestGapMs(const std::vector<double> &times)
    {
        double gap = 0;
        for (size_t i = 1; i < times.size(); ++i)
            gap = std::max(gap, (times[i] - times[i - 1]) * 1000);
        return gap;
    }

    bool recording = false;
};

} // namespace

// The recording's encode stands still for two thirds of a second (a busy
// moment on the machine) and a stream encoder falls one picture behind now
// and then (a keyframe): with room to catch up after, nothing is lost.
TEST(StreamEngineOverload, ARecordingBesideThreeStreamsLosesNoPictureWithHeadroom)
{
    if (test::findProgram("ffprobe").isEmpty())
        GTEST_SKIP() << "ffprobe not installed";
    ThreeStreamsAndARecording o("folga");
    ASSERT_TRUE(o.recording);
    ASSERT_TRUE(o.e.engine.videoBitrate(StreamFormat::horizontal) && o.e.engine.videoBitrate(StreamFormat::vertical));
    const qint64 count = 120;
    for (qint64 n = 0; n < count; ++n) {
        if (n == 30)
            o.holds.set(Output::recordH, true);
        if (n % 20 == 5)
            o.holds.set(Output::streamH, true);
        ASSERT_TRUE(o.run(n)) << n;
        if (n % 20 == 7)
            o.holds.set(Output::streamH, false); // it held two pictures when slot 7 was decided
        if (n == 50)
            o.holds.set(Output::recordH, false);
        ASSERT_TRUE(o.drained()) << n;
    }
    o.holds.releaseAll();
    ASSERT_TRUE(o.drained());
    const auto record = o.e.engine.outputStats(Output::recordH);
    EXPECT_EQ(record.dropped, 0u);
    EXPECT_EQ(record.encoded, quint64(o.produced));
    EXPECT_EQ(o.e.engine.outputStats(Output::streamH).dropped, 0u);
    EXPECT_EQ(o.e.engine.outputStats(Output::streamV).dropped, 0u);
    const std::vector<double> times = o.finish();
    ASSERT_EQ(qint64(times.size()), o.produced) << "every picture produced is in the file";
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i] - times[0], double(i) / 30, 0.002) << i;
}

// Under overload the recording gives way, and every picture it does not
// give is in its file: its encode stands still throughout, and from the
// second second on the 16:9 stream's does too.
TEST(StreamEngineOverload, UnderOverloadNoGapInTheRecordingPassesASecond)
{
    if (test::findProgram("ffprobe").isEmpty())
        GTEST_SKIP() << "ffprobe not installed";
    ThreeStreamsAndARecording o("sobrecarga-lacuna");
    ASSERT_TRUE(o.recording);
    o.holds.set(Output::recordH, true);
    const qint64 overloaded = 160, relieved = 10;
    for (qint64 n = 0; n < overloaded; ++n) {
        if (n == 40)
            o.holds.set(Output::streamH, true);
        ASSERT_TRUE(o.run(n)) << n;
    }
    o.holds.releaseAll();
    ASSERT_TRUE(o.drained());
    for (qint64 n = overloaded; n < overloaded + relieved; ++n)
        ASSERT_TRUE(o.run(n)) << n;
    const auto record = o.e.engine.outputStats(Output::recordH);
    EXPECT_GT(record.yielded, 0u);
    EXPECT_EQ(record.dropped, record.yielded) << "every picture lost was given to the streams";
    const std::vector<double> times = o.finish();
    EXPECT_EQ(qint64(times.size()), o.produced - qint64(record.yielded));
    EXPECT_LE(ThreeStreamsAndARecording::longestGapMs(times), 1000.5);
    EXPECT_NEAR(times.back() - times.front(), double(overloaded + relieved - 1) / 30, 0.002) << "to its last slot";
}

// The recording's encode gets no time at all up to the stop (a machine
// whose every core is taken): it gives way to the end, and the file still
// lasts to the stop, its last picture shown on to the last slot, every
// picture it lacks counted.
TEST(StreamEngineOverload, ARecordingStarvedToItsStopLastsUntilTheStop)
{
    if (test::findProgram("ffprobe").isEmpty())
        GTEST_SKIP() << "ffprobe not installed";
    ThreeStreamsAndARecording o("sobrecarga-fim");
    ASSERT_TRUE(o.recording);
    o.holds.set(Output::recordH, true);
    const qint64 count = 100;
    for (qint64 n = 0; n < count; ++n)
        ASSERT_TRUE(o.run(n)) << n;
    const auto record = o.e.engine.outputStats(Output::recordH);
    EXPECT_GT(record.yielded, 0u);
    EXPECT_EQ(record.dropped, record.yielded);
    const std::vector<double> times = o.finish();
    ASSERT_FALSE(times.empty());
    EXPECT_NEAR(times.back() - times.front(), double(count - 1) / 30, 0.002) << "to the last slot before the stop";
    EXPECT_EQ(qint64(times.size()), o.produced - qint64(record.yielded) + 1)
        << "every picture kept, and the last one again at the last slot";
    EXPECT_LE(ThreeStreamsAndARecording::longestGapMs(times), 1000.5);
}

// The tick itself stands still for seconds on an overloaded machine: the
// time line jumps, and the recording, behind and giving way, still shows a
// picture every second of the jump.
TEST(StreamEngineOverload, ATickThatStoodStillLeavesNoGapOverASecondInTheRecording)
{
    if (test::findProgram("ffprobe").isEmpty())
        GTEST_SKIP() << "ffprobe not installed";
    ThreeStreamsAndARecording o("sobrecarga-parada");
    ASSERT_TRUE(o.recording);
    o.holds.set(Output::recordH, true);
    for (qint64 n = 0; n < 90; ++n) {
        if (n == 40)
            o.holds.set(Output::streamH, true);
        ASSERT_TRUE(o.run(n)) << n;
    }
    for (qint64 n = 200; n < 230; ++n) // slots 90 to 199 never ran
        ASSERT_TRUE(o.run(n)) << n;
    const std::vector<double> times = o.finish();
    ASSERT_FALSE(times.empty());
    EXPECT_LE(ThreeStreamsAndARecording::longestGapMs(times), 1000.5);
    EXPECT_GT(times.back() - times.front(), 229.0 / 30 - 1) << "on past the jump, to its last second";
}

TEST(StreamEnginePublishers, AStoppedDestinationEndsAtOnceWhileATickStillHoldsIt)
{
    Engine e;
    StreamSettings s;
    s.width = 320;
    s.height = 180;
    s.autoReconnect = false;
    const auto endpoint = RTMPEndpoint::parse(QString("rtmp://127.0.0.1:%1/live").arg(test::freeLoopbackPort()), "k");
    ASSERT_TRUE(endpoint);
    e.engine.resetClock();
    // Each audio tick pulls a whole second and sends it to every publisher,
    // so a tick nearly always holds them.
    std::atomic<bool> done{false};
    std::thread ticks([&] {
        while (!done) {
            e.clock.advance(1.0);
            e.engine.runAudioTick();
        }
    });
    auto stopTicks = qScopeGuard([&] {
        done = true;
        ticks.join();
    });
    e.engine.startPublisher(QUuid::createUuid(), QStringLiteral("fica"), *endpoint, StreamFormat::horizontal, s, {});
    for (int i = 0; i < 5; ++i) {
        // The publisher's thread, known from its first report; shared with
        // the reports, which may outlive a round that gives up.
        struct Told {
            std::mutex lock;
            std::condition_variable changed;
            pid_t thread = 0;
        };
        const auto told = std::make_shared<Told>();
        const QUuid id = QUuid::createUuid();
        e.engine.startPublisher(id, QStringLiteral("sai"), *endpoint, StreamFormat::horizontal, s,
                                [told](const RTMPPublisherState &) {
                                    std::lock_guard guard(told->lock);
                                    told->thread = gettid();
                                    told->changed.notify_all();
                                });
        pid_t reported;
        {
            // Later reports write it again.
            std::unique_lock guard(told->lock);
            ASSERT_TRUE(told->changed.wait_for(guard, std::chrono::minutes(2), [&] { return told->thread != 0; }));
            reported = told->thread;
        }
        const QString task = QStringLiteral("/proc/self/task/%1").arg(reported);
        ASSERT_TRUE(QFileInfo::exists(task));
        ASSERT_TRUE(e.engine.stopPublisher(id));
        // The system removes an ended thread a moment after it returns; a
        // lingering publisher keeps it until the next stop.
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
             std::chrono::steady_clock::now() < end && QFileInfo::exists(task);)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(QFileInfo::exists(task)) << "round " << i;
    }
    done = true;
    ticks.join();
    stopTicks.dismiss();
    e.engine.stopOutputs();
}

// Quitting while a recording drains to a slow disk: the engine waits for it
// up to its limit, then the file is closed as it stands, keeps what reached
// it and plays; what had not is logged as lost. Once the quit waited for
// every queued write, however slow the disk (minutes, or for ever).
TEST(StreamEngineRecording, AQuitWaitsForASlowDiskOnlyUpToItsLimit)
{
    const QString ffprobe = test::findProgram("ffprobe");
    if (ffprobe.isEmpty())
        GTEST_SKIP() << "ffprobe not installed";
    test::HeldOpening disk; // outlives the engine, whose writer waits on it
    disk.release();
    Engine e;
    e.engine.configure(plain(160, 96));
    auto slot = std::make_shared<FrameSlot>();
    e.engine.setProgram(slot, 0);
    e.engine.setBeforeWrite(disk.hook());
    e.engine.setFinishLimit(300, 120000);
    StreamSettings s;
    s.width = 160;
    s.height = 96;
    s.videoKbps = 400;
    s.recordContainer = RecordContainer::mp4;
    const QString file = test::freshFolder("disco-lento") + "/h.mp4";
    QString error;
    ASSERT_TRUE(e.engine.startRecording(file, {}, s, &error)) << error.toStdString();
    e.engine.resetClock();
    // Each picture encoded before the next, as a machine that keeps up.
    const auto pictures = [&](int first, int count) {
        for (int tick = first; tick < first + count; ++tick) {
            slot->set(TestSource::picture(160, 96, tick));
            e.engine.runVideoTick();
            e.clock.advance(1.0 / 30);
            for (int i = 0; i < 120000 && e.engine.outputStats(Output::recordH).backlog > 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return int(e.engine.outputStats(Output::recordH).encoded);
    };

    // Three seconds reach the disk; then it stops taking writes, and two
    // more seconds wait for it.
    const int written = pictures(0, 90);
    ASSERT_GT(written, 30);
    ASSERT_TRUE(disk.waitEntered(written));
    disk.hold();
    const int waiting = pictures(90, 60) - written;
    ASSERT_GT(waiting, 30);
    ASSERT_TRUE(disk.waitEntered(written + 1)) << "the writer waits for the disk";

    // The disk comes back only once the quit has cut the recording short.
    std::thread diskBack([&] {
        while (!logText().contains(QStringLiteral("h.mp4 fechada como estava ao sair")))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        disk.release();
    });
    e.engine.finishRecordings();
    diskBack.join();
    EXPECT_TRUE(e.engine.waitForRecordings(0)) << "the file is closed";
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("gravação h.mp4 fechada como estava ao sair, sem esperar pelo disco: "
                                            "%1 imagens e 0.0 s de som não chegaram ao arquivo")
                                 .arg(waiting)))
        << log.toStdString();

    // What reached the disk plays: the three seconds and the write under way.
    const auto run = test::runProgram(ffprobe, {"-v", "error", "-select_streams", "v", "-show_entries",
                                                "packet=pts_time", "-of", "csv=p=0", file});
    const qsizetype packets = run.out.trimmed().split('\n').size();
    EXPECT_GE(packets, written) << run.err.toStdString();
    EXPECT_LE(packets, written + 1);
}
