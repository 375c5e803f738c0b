// The media engine on real files made with ffmpeg: lengths, frame-exact
// seeks, playback to the end, stills, rotation, colour and refusals.
#include "MediaFixtures.h"

#include "core/MediaClock.h"
#include "media/engine/MediaEngine.h"
#include "media/engine/MediaFiles.h"
#include "media/engine/MediaPlayer.h"
#include "media/engine/StillImage.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <QBuffer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

using namespace tvx;
using namespace tvx::test;
using namespace tvx::test::media;

namespace {

// Loads, waits for the seek to land and reads the burnt-in number.
int numberAfterSeek(MediaEngine &engine, double t)
{
    engine.seek(t);
    const auto player = engine.player();
    EXPECT_TRUE(waitFor([&] { return !player->seeking(); }));
    return frameNumber(engine.currentFrame());
}

QString threadName()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return QString::fromLatin1(name);
}

} // namespace

TEST(MediaFiles, TellsStillsFromVideos)
{
    const std::vector<std::pair<const char *, MediaKind>> cases = {
        {"/a/Clip.MOV", MediaKind::video}, {"/a/Foto.JPG", MediaKind::image}, {"/a/anim.gif", MediaKind::image},
        {"/a/logo.svg", MediaKind::image}, {"/a/semextensao", MediaKind::video}, {"/a/b.mkv", MediaKind::video},
        {"/a/c.webp", MediaKind::image}};
    for (const auto &[path, kind] : cases)
        EXPECT_EQ(MediaFiles::kindForPath(path), kind) << path;
}

TEST(MediaFiles, ItemsCarryNameKindAndLength)
{
    const QString dir = freshFolder("picked");
    ASSERT_TRUE(QFile::copy(clip("a43.mp4"), dir + "/Clip.MOV"));
    QImage(16, 16, QImage::Format_RGB32).save(dir + "/Foto.JPG", "JPEG");
    QFile text(dir + "/semextensao");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just words");
    text.close();

    std::vector<std::pair<int, int>> steps;
    const auto items = MediaFiles::itemsFor({dir + "/Clip.MOV", dir + "/Foto.JPG", dir + "/semextensao",
                                             clip("unknown.mkv")},
                                            8, [&](int done, int total) { steps.emplace_back(done, total); });
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].name, "Clip");
    EXPECT_EQ(items[0].kind, MediaKind::video);
    EXPECT_NEAR(items[0].duration, probedDuration(clip("a43.mp4")), 1.0 / 25);
    EXPECT_EQ(items[1].name, "Foto");
    EXPECT_EQ(items[1].kind, MediaKind::image);
    EXPECT_EQ(items[1].duration, 8);
    EXPECT_EQ(items[2].kind, MediaKind::video);
    EXPECT_EQ(items[2].duration, 0);
    EXPECT_EQ(items[3].duration, 0);
    EXPECT_NE(items[0].id, items[1].id);
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
}

TEST(MediaEngine, LengthsMatchFfprobe)
{
    struct Case {
        const char *name;
        double fps;
    };
    for (const Case c : {Case{"a43.mp4", 25}, Case{"b169.mov", 30}, Case{"c169.mkv", 25}, Case{"rot.mp4", 25}}) {
        SCOPED_TRACE(c.name);
        MediaEngine engine;
        const QString path = clip(c.name);
        ASSERT_EQ(engine.loadVideo(path, 1), std::nullopt);
        const double probed = probedDuration(path);
        ASSERT_TRUE(std::isfinite(probed));
        EXPECT_NEAR(engine.position().duration, probed, 1.0 / c.fps);
        EXPECT_EQ(engine.position().current, 0);
    }
    MediaEngine engine;
    ASSERT_EQ(engine.loadVideo(clip("unknown.mkv"), 1), std::nullopt);
    EXPECT_TRUE(std::isnan(probedDuration(clip("unknown.mkv"))));
    EXPECT_EQ(engine.position().duration, 0);
    // No known length: no upper bound on a seek.
    engine.seek(1000);
    EXPECT_DOUBLE_EQ(engine.position().current, 1000);
}

TEST(MediaEngine, SeekShowsTheFrameNotAfterTheTarget)
{
    struct Case {
        double t;
        int frame;
    };
    struct Clip {
        const char *name;
        std::vector<Case> cases;
    };
    const std::vector<Clip> clips = {
        // 25 fps, 4 s, a key frame every 12: most targets need decoding up from one.
        {"a43.mp4", {{1.0, 25}, {0.51, 12}, {2.33, 58}, {1.019, 25}, {1.021, 25}, {1.04, 26}, {-3, 0}, {0, 0}}},
        {"b169.mov", {{1.5, 45}, {0.99, 29}, {2.2, 66}, {2.95, 88}}},
        {"c169.mkv", {{1.2, 30}, {2.95, 73}, {0.31, 7}}},
        {"p50.mp4", {{1.01, 50}, {0.5, 25}, {0.519, 25}}},
        // Into the 10 fps part, where a frame lasts three of the first part's.
        {"vfr.mp4", {{1.47, 42}, {1.55, 45}, {1.0, 30}, {0.95, 28}, {1.11, 33}}},
    };
    for (const Clip &c : clips) {
        SCOPED_TRACE(c.name);
        MediaEngine engine;
        ASSERT_EQ(engine.loadVideo(clip(c.name), 1), std::nullopt);
        EXPECT_EQ(frameNumber(engine.currentFrame()), 0);
        EXPECT_FALSE(engine.currentFrame().hasAlphaChannel()) << "a video without alpha is opaque";
        for (const Case &k : c.cases)
            EXPECT_EQ(numberAfterSeek(engine, k.t), k.frame) << "at " << k.t;
    }
    // Past the end lands 0.05 s before it.
    MediaEngine engine;
    ASSERT_EQ(engine.loadVideo(clip("a43.mp4"), 1), std::nullopt);
    const int expected = std::min(99, int(std::floor((engine.position().duration - 0.05) * 25 + 1e-6)));
    EXPECT_EQ(numberAfterSeek(engine, 1000), expected);
}

// libswscale's SIMD paths store whole blocks of 16 pixels: at a width that
// is no multiple of 16 they write past the row, which on a picture without
// padding is past the end of the heap block.
TEST(MediaEngine, PicturesOfAnyWidthHoldWhatTheScalerWrites)
{
    for (const QSize size : {QSize(1080, 1920), QSize(540, 960), QSize(360, 640), QSize(1002, 564),
                             QSize(1912, 1080)}) {
        SCOPED_TRACE(size.width());
        const int w = size.width(), h = size.height();
        // The scaler into the converter's layout, guard bytes after it.
        std::unique_ptr<AVFrame, void (*)(AVFrame *)> yuv(av_frame_alloc(), [](AVFrame *f) { av_frame_free(&f); });
        yuv->width = w;
        yuv->height = h;
        yuv->format = AV_PIX_FMT_YUV420P;
        ASSERT_GE(av_frame_get_buffer(yuv.get(), 0), 0);
        for (int p = 0; p < 3; ++p)
            std::memset(yuv->data[p], 90 + 30 * p, size_t(yuv->linesize[p]) * (p ? (h + 1) / 2 : h));
        SwsContext *sws = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                         nullptr, nullptr);
        ASSERT_NE(sws, nullptr);
        const size_t used = size_t(FrameConverter::scaleStride(w)) * h + FrameConverter::kScaleSlack;
        std::vector<uint8_t> buffer(used + 256, 0xA5);
        uint8_t *dst[4] = {buffer.data(), nullptr, nullptr, nullptr};
        const int stride[4] = {FrameConverter::scaleStride(w), 0, 0, 0};
        sws_scale(sws, yuv->data, yuv->linesize, 0, h, dst, stride);
        sws_freeContext(sws);
        EXPECT_EQ(std::count(buffer.begin() + std::ptrdiff_t(used), buffer.end(), 0xA5), 256);

        // The converter hands out pictures of that layout, of the exact size.
        FrameConverter converter;
        const QImage image = converter.convert(yuv.get(), 0);
        EXPECT_EQ(image.size(), size);
        EXPECT_EQ(image.bytesPerLine(), FrameConverter::scaleStride(w));
        EXPECT_EQ(quintptr(image.constBits()) % 64, 0u);

        // And a real clip of that width plays every frame.
        ManualClock clock;
        MediaEngine engine(clock);
        ASSERT_EQ(engine.loadVideo(clip(QStringLiteral("numbers-%1x%2.mp4").arg(w).arg(h)), 1), std::nullopt);
        engine.player()->play();
        for (int frame = 0; frame < 30; ++frame) {
            EXPECT_TRUE(waitFor([&] { return frameNumber(engine.currentFrame()) == frame; })) << frame;
            clock.advance(1.0 / 30);
        }
        EXPECT_EQ(engine.currentFrame().width(), w);
    }
}

TEST(MediaEngine, PlaysByTheClockToTheEndFromSeveralOutputs)
{
    ManualClock clock;
    MediaEngine engine(clock);
    std::promise<std::pair<quint64, QString>> ended;
    std::atomic<int> endings{0};
    engine.setItemEnded([&](quint64 serial) {
        // Called on the player's own thread; the engine may be asked anything there.
        if (endings++ == 0)
            ended.set_value({serial, threadName()});
        (void)engine.position();
    });
    ASSERT_EQ(engine.loadVideo(clip("a43.mp4"), 1), std::nullopt);
    const auto player = engine.player();
    player->play();

    // Three outputs pull pictures while the clock runs; each sees the numbers
    // only go up.
    std::atomic<bool> done{false};
    std::atomic<int> backwards{0};
    std::vector<std::thread> outputs;
    for (int i = 0; i < 3; ++i)
        outputs.emplace_back([&] {
            int last = -1;
            while (!done) {
                const int n = frameNumber(engine.currentFrame());
                if (n < last)
                    ++backwards;
                last = std::max(last, n);
            }
        });
    for (int step = 1; step <= 20; ++step) {
        clock.advance(0.2);
        const int expected = int(std::lround(step * 0.2 * 25));
        if (expected <= 99) {
            EXPECT_TRUE(waitFor([&] { return frameNumber(engine.currentFrame()) == expected; }))
                << "at " << step * 0.2 << " s";
        }
    }
    clock.advance(0.5);
    auto result = ended.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    done = true;
    for (std::thread &t : outputs)
        t.join();
    const auto [serial, thread] = result.get();
    EXPECT_EQ(serial, player->serial());
    EXPECT_EQ(thread, "tavrixel.media");
    EXPECT_EQ(endings, 1);
    EXPECT_EQ(backwards, 0);
    // Paused on the last frame, which stays.
    EXPECT_FALSE(player->playing());
    EXPECT_EQ(frameNumber(engine.currentFrame()), 99);
    EXPECT_NEAR(engine.position().current, 4.0, 0.05);
}

// A clip the machine cannot decode in time: here the clock jumps ahead of
// the decoder. The player drops pictures up to the next key frame rather
// than play every one late, its clock never reads past the length, and it
// ends when the length is up.
TEST(MediaEngine, ADecoderBehindTheClockKeepsTheClipsLength)
{
    ManualClock clock;
    MediaEngine engine(clock);
    std::atomic<int> endings{0};
    engine.setItemEnded([&](quint64) { ++endings; });
    ASSERT_EQ(engine.loadVideo(clip("a43.mp4"), 1), std::nullopt);
    const auto player = engine.player();
    player->play();
    clock.advance(3.0);
    // Frame 75 covers 3 s; decoded in order, 76 pictures would come before it.
    EXPECT_TRUE(waitFor([&] { return frameNumber(engine.currentFrame()) == 75; }));
    EXPECT_LT(player->frameNow().number, 40u) << "pictures decoded to reach it";
    EXPECT_GT(player->skippedPictures(), 30u);

    clock.advance(6.0);
    EXPECT_LE(engine.position().current, engine.position().duration) << "never past the end";
    EXPECT_TRUE(waitFor([&] { return endings > 0; }));
    EXPECT_NEAR(engine.position().current, 4.0, 0.05);
    EXPECT_EQ(endings, 1);
}

TEST(MediaEngine, AnOutputGetsTheFrameOfItsOwnTickTime)
{
    ManualClock clock;
    MediaEngine engine(clock);
    ASSERT_EQ(engine.loadVideo(clip("a43.mp4"), 1), std::nullopt);
    engine.player()->play();
    const double start = clock.now();
    // A tick 0.2 s on (an output that woke early or a clock a little apart).
    EXPECT_TRUE(waitFor([&] { return frameNumber(engine.currentFrame(start + 0.2)) == 5; }));
    // A time far from the player's clock is another clock's: now counts.
    EXPECT_EQ(frameNumber(engine.currentFrame(start + 100)), 5) << "never jumps ahead, never back";
    clock.advance(1.0);
    EXPECT_TRUE(waitFor([&] { return frameNumber(engine.currentFrame()) == 25; }));

    // No time means now, even on a clock that starts near 0.
    ManualClock early(0);
    MediaEngine second(early);
    ASSERT_EQ(second.loadVideo(clip("a43.mp4"), 1), std::nullopt);
    second.player()->play();
    early.set(0.2);
    EXPECT_TRUE(waitFor([&] { return frameNumber(second.currentFrame()) == 5; }));
}

// A playlist starts a clip the moment it is loaded: its first frames are
// decoded by then, so the first ticks need not wait for the decoder.
TEST(MediaEngine, AClipStartedAtOnceHasItsFirstFramesInHand)
{
    for (const char *name : {"b169.mov", "c169.mkv"}) {
        SCOPED_TRACE(name);
        ManualClock clock;
        MediaEngine engine(clock);
        ASSERT_EQ(engine.loadVideo(clip(name), 1), std::nullopt);
        engine.player()->play();
        const double start = clock.now();
        const double fps = name[0] == 'b' ? 30 : 25;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(frameNumber(engine.currentFrame(start + k / fps)), k);
    }
}

TEST(MediaEngine, ACutOffFileEndsWhereItsDataEnds)
{
    ManualClock clock;
    MediaEngine engine(clock);
    std::promise<void> ended;
    engine.setItemEnded([&](quint64) { ended.set_value(); });
    ASSERT_EQ(engine.loadVideo(clip("cut.mkv"), 1), std::nullopt);
    engine.player()->play();
    clock.advance(10);
    ASSERT_EQ(ended.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const int last = frameNumber(engine.currentFrame());
    EXPECT_GT(last, 5);
    EXPECT_LT(last, 74);
}

TEST(MediaEngine, RefusesWhatItCannotPlayAndKeepsThePicture)
{
    const QString dir = freshFolder("refused");
    QFile junk(dir + "/lixo.mp4");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    QFile badPng(dir + "/quebrada.png");
    ASSERT_TRUE(badPng.open(QIODevice::WriteOnly));
    badPng.write("not a picture");
    badPng.close();

    MediaEngine engine;
    ASSERT_EQ(engine.loadVideo(clip("a43.mp4"), 1), std::nullopt);
    ASSERT_EQ(numberAfterSeek(engine, 1.0), 25);
    for (const QString &path : {dir + "/lixo.mp4", clip("cut.mp4"), dir + "/nao-existe.mov", dir + "/quebrada.png"}) {
        const std::optional<QString> why = path.endsWith(".png") ? engine.showStill(path) : engine.loadVideo(path, 1);
        ASSERT_TRUE(why.has_value()) << path.toStdString();
        EXPECT_FALSE(why->isEmpty());
        EXPECT_EQ(frameNumber(engine.currentFrame()), 25) << path.toStdString();
    }

    engine.stop();
    EXPECT_TRUE(engine.currentFrame().isNull());
    EXPECT_EQ(engine.position().current, 0);
    EXPECT_EQ(engine.position().duration, 0);
    EXPECT_EQ(engine.player(), nullptr);
}

TEST(MediaEngine, PhonePortraitStandsUpright)
{
    MediaEngine engine;
    ASSERT_EQ(engine.loadVideo(clip("rot.mp4"), 1), std::nullopt);
    const QImage ours = engine.currentFrame();
    // ffmpeg's own reading, which turns the picture by its tag.
    const QString png = freshFolder("rot") + "/first.png";
    ASSERT_TRUE(run("ffmpeg", {"-v", "error", "-y", "-i", clip("rot.mp4"), "-frames:v", "1", png}));
    const QImage theirs(png);
    ASSERT_EQ(ours.size(), theirs.size());
    EXPECT_EQ(ours.size(), QSize(180, 320));
    for (const QPoint p : {QPoint(20, 20), QPoint(160, 20), QPoint(20, 300), QPoint(160, 300)}) {
        const QColor a = ours.pixelColor(p), b = theirs.pixelColor(p);
        EXPECT_NEAR(a.red(), b.red(), 12) << p.x() << "," << p.y();
        EXPECT_NEAR(a.blue(), b.blue(), 12) << p.x() << "," << p.y();
    }
}

TEST(MediaEngine, UntaggedHdIsReadAsBt709)
{
    QByteArray tags;
    ASSERT_TRUE(run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=color_space",
                                "-of", "default=nw=1:nk=1", clip("red720.mp4")}, &tags));
    EXPECT_TRUE(tags.trimmed() == "unknown" || tags.trimmed().isEmpty()) << tags.toStdString();
    MediaEngine engine;
    ASSERT_EQ(engine.loadVideo(clip("red720.mp4"), 1), std::nullopt);
    const QColor c = engine.currentFrame().pixelColor(640, 360);
    EXPECT_GE(c.red(), 245);
    EXPECT_LE(c.green(), 10);
    EXPECT_LE(c.blue(), 10);
}

TEST(MediaEngine, StillsAreTurnedBoundedAndNeverPlayedAsVideo)
{
    const QString dir = freshFolder("stills");
    // 6000 × 4000 with a red top-left corner, marked by EXIF to be turned a
    // quarter clockwise.
    QImage photo(6000, 4000, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            photo.setPixelColor(x, y, Qt::red);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(photo.save(&buffer, "JPEG", 85));
    }
    const QByteArray exif = QByteArray::fromHex("FFE10022" "457869660000" "49492A0008000000" "0100"
                                                "120103000100000006000000" "00000000");
    QFile file(dir + "/retrato.jpg");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg.left(2) + exif + jpeg.mid(2));
    file.close();
    QFile svg(dir + "/logo.svg");
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100"><rect width="200" height="100" fill="#00ff00"/></svg>)");
    svg.close();

    MediaEngine engine;
    ASSERT_EQ(engine.loadVideo(clip("a43.mp4"), 1), std::nullopt);
    ASSERT_FALSE(engine.currentFrame().isNull());
    ASSERT_EQ(engine.showStill(dir + "/retrato.jpg"), std::nullopt);
    EXPECT_EQ(engine.player(), nullptr);
    // The decoder scales a JPEG by eighths: 5/8 is the largest within 3840.
    ASSERT_TRUE(waitFor([&] { return engine.currentFrame().height() == 3750; }));
    const QImage still = engine.currentFrame();
    EXPECT_EQ(still.size(), QSize(2500, 3750));
    EXPECT_EQ(still.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_GT(still.pixelColor(2450, 50).red(), 200);  // the red corner is now top right
    EXPECT_GT(still.pixelColor(50, 50).blue(), 200);

    // Other formats are shrunk to the limit itself.
    QImage wide(6000, 600, QImage::Format_RGB32);
    wide.fill(Qt::gray);
    ASSERT_TRUE(wide.save(dir + "/faixa.png"));
    EXPECT_EQ(StillImage::load(dir + "/faixa.png").size(), QSize(3840, 384));

    // A vector drawing stored as a video item is still shown as a still.
    ASSERT_EQ(engine.loadVideo(dir + "/logo.svg", 1), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return engine.currentFrame().width() == 200; }));
    EXPECT_GT(engine.currentFrame().pixelColor(100, 50).green(), 200);
    EXPECT_EQ(engine.player(), nullptr);
}

TEST(MediaEngine, SoundOnlyFileShowsNoPicture)
{
    MediaEngine engine;
    ASSERT_EQ(engine.loadVideo(clip("a43.mp4"), 1), std::nullopt);
    ASSERT_FALSE(engine.currentFrame().isNull());
    ASSERT_EQ(engine.loadVideo(clip("surround.mkv"), 1), std::nullopt);
    EXPECT_TRUE(engine.currentFrame().isNull());
    EXPECT_NEAR(engine.position().duration, 2.0, 0.05);
}

TEST(MediaEngine, VolumeIsKeptWithinRange)
{
    MediaEngine engine;
    ASSERT_EQ(engine.loadVideo(clip("a43.mp4"), 1.7), std::nullopt);
    EXPECT_EQ(engine.player()->volume(), 1.0);
    ASSERT_EQ(engine.loadVideo(clip("a43.mp4"), -0.2), std::nullopt);
    EXPECT_EQ(engine.player()->volume(), 0.0);
}

namespace {

// The system clock, except that a call from one chosen thread waits at the
// gate until it is opened: a draw held inside the engine, holding the player.
class GateClock final : public MediaClock {
public:
    double now() const override
    {
        std::unique_lock guard(lock_);
        if (std::this_thread::get_id() == held_) {
            waiting_ = true;
            changed_.notify_all();
            changed_.wait(guard, [this] { return held_ != std::this_thread::get_id(); });
        }
        return MediaClock::system().now();
    }
    void hold(std::thread::id id)
    {
        std::lock_guard guard(lock_);
        held_ = id;
        waiting_ = false;
    }
    void waitUntilHeld()
    {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return waiting_; });
    }
    void open()
    {
        std::lock_guard guard(lock_);
        held_ = {};
        changed_.notify_all();
    }

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    mutable bool waiting_ = false;
    std::thread::id held_;
};

// Records the thread it ends on.
struct EndWitness {
    std::promise<std::thread::id> *ended;
    ~EndWitness() { ended->set_value(std::this_thread::get_id()); }
};

} // namespace

// A video stopped while an output's draw is inside the engine: that draw
// holds the last reference, and releasing it there would join the decoder
// inside the draw lock. The player goes on another thread.
TEST(MediaEngine, APlayerStoppedDuringADrawIsNotReleasedByTheDraw)
{
    GateClock clock;
    MediaEngine engine(clock);
    ASSERT_EQ(engine.loadVideo(clip("a43.mp4"), 1), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !engine.currentFrame().isNull(); }));
    std::promise<std::thread::id> ended;
    {
        std::shared_ptr<EndWitness> witness(new EndWitness{&ended});
        engine.player()->setEnded([witness] {});
    }
    std::promise<std::thread::id> drawer;
    std::thread draw([&] {
        clock.hold(std::this_thread::get_id());
        drawer.set_value(std::this_thread::get_id());
        engine.currentFrame();
    });
    const std::thread::id drawThread = drawer.get_future().get();
    clock.waitUntilHeld();
    engine.stop();
    clock.open();
    draw.join();
    std::future<std::thread::id> end = ended.get_future();
    ASSERT_EQ(end.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the player is released";
    EXPECT_NE(end.get(), drawThread);
}
