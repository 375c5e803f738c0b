/*
 * Plays frames from a simulated DeckLink card through the C input bridge into DeckLinkFeed, and
 * checks the pictures that reach the feed's slot and the sound that reaches its sink. Most tests
 * keep the device frozen, so the result of each step() can be checked as soon as it returns. A
 * feed opens its input by index, so dlb_input_refresh() has to list the devices before start().
 * One test calls the feed's static callbacks directly, and another lets the device run freely to
 * race stopping against delivery. Colours are checked against ffmpeg and against the BT.709
 * formula.
 */
#include <gtest/gtest.h>

#include "DeckLinkBridge/DeckLinkInputBridge.h"
#include "DeckLinkBridge/SimulatedDeckLink.h"
#include "TestSupport.h"
#include "devices/DeckLinkFeed.h"
#include "devices/DeviceCatalog.h"
#include "devices/InputConversion.h"

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace tvx;

namespace {

class DeckLinkFeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        driver = std::make_shared<dlb::SimulatedDriver>(1);
        device = driver->device(0);
        // Frozen, the device makes a frame only on step(), which is what lets the tests expect
        // exact frame numbers.
        device->setFrozen(true);
        dlb::setDriver(driver);
    }
    // The bridge holds one driver for the whole process, so it is taken out again; otherwise the
    // next test could find this one's device.
    void TearDown() override { dlb::setDriver(nullptr); }

    std::shared_ptr<dlb::SimulatedDriver> driver;
    std::shared_ptr<dlb::SimulatedDevice> device;
};

// The same 4:2:2 picture through ffmpeg's own conversion, BT.709 video range,
// on its exact path (its fast path is off by up to 3 in saturated colours).
QByteArray ffmpegBgra(const std::vector<std::uint8_t> &uyvy, int width, int height)
{
    const QString dir = test::freshFolder(QStringLiteral("ffmpeg"));
    QFile in(dir + "/in.raw");
    if (!in.open(QIODevice::WriteOnly))
        return {};
    in.write(reinterpret_cast<const char *>(uyvy.data()), qsizetype(uyvy.size()));
    // Closing flushes what QFile still buffers; ffmpeg, a separate process, would otherwise read a
    // short picture.
    in.close();
    QProcess ffmpeg;
    ffmpeg.start(test::findProgram(QStringLiteral("ffmpeg")),
                 {"-v", "error", "-f", "rawvideo", "-pix_fmt", "uyvy422", "-s", QString("%1x%2").arg(width).arg(height),
                  "-i", dir + "/in.raw", "-vf", "scale=in_color_matrix=bt709:in_range=tv:flags=accurate_rnd+full_chroma_int,format=bgra", "-f", "rawvideo",
                  "-pix_fmt", "bgra", dir + "/out.raw"});
    // The limit is two minutes. Every failure here gives an empty array, which the caller's size
    // check turns into a test failure.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return {};
    QFile out(dir + "/out.raw");
    return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
}

} // namespace

TEST_F(DeckLinkFeedTest, ListsAndFindsInputsByName)
{
    auto second = std::make_shared<dlb::SimulatedDriver>(2);
    dlb::setDriver(second);
    const auto inputs = DeviceCatalog::deckLinkInputs();
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[1], (CaptureDeviceInfo{QStringLiteral("decklink:DeckLink Simulada 2"),
                                            QStringLiteral("DeckLink Simulada 2"), CaptureDeviceInfo::Kind::decklink}));
    EXPECT_EQ(DeviceCatalog::deckLinkIndex(QStringLiteral("DeckLink Simulada 2")), 1);
    // Names must match whole: the part common to both cards finds nothing rather than the first
    // card.
    EXPECT_EQ(DeviceCatalog::deckLinkIndex(QStringLiteral("DeckLink Simulada")), std::nullopt);
    dlb::setDriver(nullptr);
    // No refresh is called in between, so the catalogue has to notice by itself that the driver is
    // gone.
    EXPECT_TRUE(DeviceCatalog::deckLinkInputs().empty());
    EXPECT_EQ(DeviceCatalog::deckLinkIndex(QStringLiteral("DeckLink Simulada 1")), std::nullopt);
}

TEST_F(DeckLinkFeedTest, FollowsTheChangeTo1080pWithColoursAsFfmpegMakesThem)
{
    if (test::findProgram(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    ASSERT_EQ(dlb_input_refresh(), 1);
    DeckLinkFeed feed(0, QStringLiteral("decklink:DeckLink Simulada 1"));
    // start() gives a value that tests false on success.
    ASSERT_FALSE(feed.start());
    device->step();
    EXPECT_EQ(feed.slot()->frames(), 1u);
    device->setSignal(dlb::kModeHD1080p30);
    device->step(); // reported, and the input follows
    device->step();
    // Three steps give two pictures, because the step that reported the new signal delivered none.
    ASSERT_EQ(feed.slot()->frames(), 2u);
    const QImage picture = feed.slot()->buffer();
    ASSERT_EQ(picture.size(), QSize(1920, 1080));

    const QByteArray expected = ffmpegBgra(dlb::SimulatedDevice::testPicture422(1920, 1080, 1), 1920, 1080);
    ASSERT_EQ(expected.size(), 1920 * 1080 * 4);
    // Compared where a pixel's chroma pair equals the two on each side: there ffmpeg's
    // chroma interpolation has nothing to change, and only the matrix counts.
    const auto raw = dlb::SimulatedDevice::testPicture422(1920, 1080, 1);
    // Packs a pair's U and V into one number, so U 0x80 and V 0x90 give 0x8090. A row is 960 pairs
    // of 4 bytes, 3840 in all; clamping repeats the edge pair, so pixels at the borders can be
    // compared too.
    const auto chroma = [&](int y, int pair) {
        const uchar *p = raw.data() + y * 3840 + std::clamp(pair, 0, 959) * 4;
        return p[0] << 8 | p[2];
    };
    int worst = 0;
    qint64 compared = 0;
    for (int y = 0; y < 1080; ++y) {
        const uchar *ours = picture.constScanLine(y);
        const uchar *theirs = reinterpret_cast<const uchar *>(expected.constData()) + y * 1920 * 4;
        for (int x = 0; x < 1920; ++x) {
            // Two neighbouring pixels share a pair: x 100 and 101 both use pair 50, and count only
            // if pairs 48 to 52 are equal.
            const int pair = x / 2;
            bool flat = true;
            for (int d = -2; d <= 2; ++d)
                flat = flat && chroma(y, pair + d) == chroma(y, pair);
            if (!flat)
                continue;
            ++compared;
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(ours[x * 4 + c]) - int(theirs[x * 4 + c])));
        }
    }
    // At least nine tenths of the 2,073,600 pixels, over 1,866,240, must have been compared;
    // otherwise a `worst` of 0 could mean that nothing was looked at.
    EXPECT_GT(compared, 1920 * 1080 * 9 / 10);
    EXPECT_LE(worst, 2);
    // The frame number's last block is lit: this is frame 1.
    EXPECT_GT(qGreen(picture.pixel(31 * 16 + 8, 8)), 200);
    // Block 30 is the next higher bit, dark for frame 1, so a picture that is bright all over does
    // not pass.
    EXPECT_LT(qGreen(picture.pixel(30 * 16 + 8, 8)), 30);
    feed.stop();
    // Stopping takes the picture away, so a reader finds none instead of a stale one, while the
    // count of frames stays.
    EXPECT_TRUE(feed.slot()->buffer().isNull());
    EXPECT_EQ(feed.slot()->frames(), 2u);
}

// The frame number the simulated device drew into a picture's top-left blocks.
std::uint64_t frameNumberIn(const QImage &picture)
{
    std::uint64_t n = 0;
    // The highest bit comes first, each read at the centre of a 16-pixel block. For frame 5 blocks
    // 29 and 31 are lit, which gives binary 101.
    for (int block = 0; block < 32; ++block)
        n = n << 1 | (qGreen(picture.pixel(block * 16 + 8, 8)) > 128 ? 1 : 0);
    return n;
}

TEST_F(DeckLinkFeedTest, ReusedPicturesCarryTheNewestFrame)
{
    ASSERT_EQ(dlb_input_refresh(), 1);
    // The 32 number blocks take 512 pixels of the width, so 640 by 32 is small but still shows the
    // whole number.
    device->setPictureSize(640, 32);
    DeckLinkFeed feed(0, QStringLiteral("decklink:DeckLink Simulada 1"));
    ASSERT_FALSE(feed.start());
    // QImage copies share their pixels, so the check after the loop fails if the feed writes one
    // of frames 3 to 7 into the buffer still held here.
    QImage held;
    for (std::uint64_t n = 0; n < 8; ++n) {
        device->step();
        const QImage picture = feed.slot()->buffer();
        EXPECT_EQ(frameNumberIn(picture), n);
        if (n == 2)
            held = picture; // a reader keeping one picture keeps it unchanged
    }
    EXPECT_EQ(frameNumberIn(held), 2u);
}

TEST_F(DeckLinkFeedTest, SizeChangesAndRGBPicturesReachTheSlot)
{
    ASSERT_EQ(dlb_input_refresh(), 1);
    DeckLinkFeed feed(0, QStringLiteral("decklink:DeckLink Simulada 1"));
    ASSERT_FALSE(feed.start());
    // The second step changes only the pixel format, the third the size as well, so each kind of
    // change is followed while the feed runs.
    const struct {
        dlb::FourCC mode;
        bool rgb;
        QSize size;
    } steps[] = {{dlb::fourcc("hp59"), false, {1280, 720}}, {dlb::fourcc("hp59"), true, {1280, 720}},
                 {dlb::fourcc("ntsc"), true, {720, 486}}};
    for (const auto &s : steps) {
        device->setSignal(s.mode, s.rgb);
        device->step();
        device->step();
        const QImage picture = feed.slot()->buffer();
        EXPECT_EQ(picture.size(), s.size);
        if (s.rgb) { // copied as they came: see the simulated pattern
            // Frame numbers start at 0, so the newest picture is frames() - 1. At width 1280 the
            // pixel (100, 50) starts at byte 256400, in the order B, G, R.
            const auto raw = dlb::SimulatedDevice::testPictureBGRA(s.size.width(), s.size.height(),
                                                                    feed.slot()->frames() - 1);
            EXPECT_EQ(picture.pixel(100, 50), qRgba(raw[(50 * s.size.width() + 100) * 4 + 2],
                                                    raw[(50 * s.size.width() + 100) * 4 + 1],
                                                    raw[(50 * s.size.width() + 100) * 4], 255));
        }
    }
}

TEST_F(DeckLinkFeedTest, SoundBecomesFloatChannelsOnlyWhileASinkIsSet)
{
    std::vector<std::vector<float>> got;
    QString key;
    // Never started: the callbacks get the feed as their context straight from the test, so no
    // device or capture thread takes part.
    DeckLinkFeed feed(0, QStringLiteral("decklink:X"));
    // Three stereo frames, interleaved: the left channel is -32768, 16384, 0 and the right one
    // 32767, 0, -1.
    const std::int16_t samples[] = {-32768, 32767, 16384, 0, 0, -1};
    DeckLinkFeed::onAudio(&feed, samples, 3, 2);
    EXPECT_TRUE(got.empty());
    feed.setSink([&](const QString &k, const std::vector<std::vector<float>> &c) {
        key = k;
        got = c;
    });
    DeckLinkFeed::onAudio(&feed, samples, 3, 2);
    EXPECT_EQ(key, QStringLiteral("decklink:X"));
    ASSERT_EQ(got.size(), 2u);
    // Samples are divided by 32768, so the lowest gives exactly -1 and the highest stays just
    // below 1.
    EXPECT_EQ(got[0], (std::vector<float>{-1.0f, 0.5f, 0.0f}));
    EXPECT_EQ(got[1], (std::vector<float>{32767 / 32768.0f, 0.0f, -1 / 32768.0f}));
    // Emptied so that a call with no frames, no channels or no context would show if it still
    // reached the sink.
    got.clear();
    DeckLinkFeed::onAudio(&feed, samples, 0, 2);
    DeckLinkFeed::onAudio(&feed, samples, 3, 0);
    DeckLinkFeed::onAudio(nullptr, samples, 3, 2);
    EXPECT_TRUE(got.empty());
    // Pictures with impossible sizes are dropped.
    const std::vector<std::uint8_t> small(64, 0x80);
    DeckLinkFeed::onPicture(&feed, small.data(), 0, 4, 32, 0);
    // Sixteen 4:2:2 pixels need 32 bytes a row, and here there are 8.
    DeckLinkFeed::onPicture(&feed, small.data(), 16, 4, 8, 0);  // rows shorter than the width
    // Eight bytes would do for four 4:2:2 pixels; as BGRA they need 16, so the check has to depend
    // on the format.
    DeckLinkFeed::onPicture(&feed, small.data(), 4, 4, 8, 1);   // BGRA rows shorter than the width
    EXPECT_EQ(feed.slot()->frames(), 0u);
    // The accepted case fits exactly: 2 rows of 32 bytes are the 64 bytes of `small`.
    DeckLinkFeed::onPicture(&feed, small.data(), 16, 2, 32, 0);
    EXPECT_EQ(feed.slot()->frames(), 1u);
}

TEST_F(DeckLinkFeedTest, StoppingWhileCallbacksRunIsCleanAThousandTimes)
{
    device->setFrozen(false);
    device->setPictureSize(32, 16);
    device->setFrameIntervalMicroseconds(50);
    ASSERT_EQ(dlb_input_refresh(), 1);
    // Atomic because the sink runs on the capture thread while this thread reads the count.
    std::atomic<int> heard{0};
    qint64 pictures = 0;
    for (int i = 0; i < 1000; ++i) {
        auto feed = std::make_unique<DeckLinkFeed>(0, QStringLiteral("decklink:DeckLink Simulada 1"));
        feed->setSink([&](const QString &, const std::vector<std::vector<float>> &) {
            // Every fourth call lingers, which makes it likelier that a stop finds a callback
            // still running.
            if (++heard % 4 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(300));
        });
        ASSERT_FALSE(feed->start());
        // Odd turns let the capture get going; even turns stop it right after the start.
        if (i % 2)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Held apart from the feed, so the count and the picture can be read after the feed is
        // destroyed.
        const auto slot = feed->slot();
        // Once, a stop with both under way, however late a loaded machine
        // starts the capture thread; the bound is for a hang only.
        if (i == 1)
            ASSERT_TRUE(test::processEventsUntil([&] { return slot->frames() > 0 && heard > 0; }));
        feed.reset(); // stops, then frees the feed at once
        pictures += qint64(slot->frames());
        EXPECT_TRUE(slot->buffer().isNull());
    }
    EXPECT_GT(pictures, 0);
    EXPECT_GT(heard.load(), 0);
}

TEST(InputConversion, EveryWidthMatchesTheBT709FormulaWithinOne)
{
    std::srand(7);
    // Odd widths end in the middle of a pair, and those around 8 and 16 would show a block-wise
    // conversion going wrong at the end of a row.
    for (const int width : {1, 2, 7, 8, 9, 16, 17, 1922}) {
        // Each row has 4 bytes of padding: width 7 takes 4 pairs, 16 bytes, plus 4. Code that
        // ignored rowBytes would read the later rows shifted.
        const int rowBytes = (width + 1) / 2 * 4 + 4, height = 3;
        std::vector<uchar> src(size_t(rowBytes) * height);
        for (auto &c : src)
            c = uchar(std::rand());
        std::vector<uchar> dst(size_t(width) * 4 * height, 0);
        conversion::uyvyToBgra(src.data(), rowBytes, dst.data(), width * 4, width, height);
        const auto exact = [](double v) { return int(std::clamp(v, 0.0, 255.0) + 0.5); };
        int worst = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uchar *q = &src[size_t(y) * rowBytes + x / 2 * 4];
                // Video range is stretched to full range: luma 235 becomes 255, and chroma 240
                // becomes 127.5. The two pixels of a pair take their luma from bytes 1 and 3.
                const double Y = (q[1 + 2 * (x & 1)] - 16) * 255.0 / 219, U = (q[0] - 128) * 255.0 / 224,
                             V = (q[2] - 128) * 255.0 / 224;
                const int want[4] = {exact(Y + 1.8556 * U), exact(Y - 0.187324 * U - 0.468124 * V),
                                     exact(Y + 1.5748 * V), 255};
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, std::abs(dst[(size_t(y) * width + x) * 4 + c] - want[c]));
            }
        EXPECT_LE(worst, 1) << width;
    }
}
