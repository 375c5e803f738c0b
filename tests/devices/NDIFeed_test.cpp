#include <gtest/gtest.h>

#include "NDIBridge/NDIBridge.h"
#include "devices/DeviceCatalog.h"
#include "devices/NDIFeed.h"
#include "devices/CaptureHub.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <mutex>
#include <thread>

using namespace tvx;
using tvx::test::threadNames;

namespace {

// Polls every 5 ms on the calling thread, so whatever the predicate reads must be atomic or locked
// by it. It returns as soon as the predicate holds; the long limit only matters when something is
// stuck.
template <typename Predicate>
bool waitFor(Predicate done, std::chrono::seconds limit = std::chrono::seconds(120))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// How many receivers the stand-in runtime has refused (for sources it does
// not know); -1 while it is not loaded.
int refusedReceivers()
{
    // RTLD_NOLOAD only finds a runtime that is already loaded, so asking for the count does not
    // load it.
    void *lib = dlopen(TVX_STANDIN_NDI_V6 "/libndi.so.6", RTLD_NOW | RTLD_NOLOAD);
    void *fn = lib ? dlsym(lib, "standin_refused") : nullptr;
    return fn ? reinterpret_cast<int (*)()>(fn)() : -1;
}

// The frequency of the strongest bin of a Hann-windowed FFT, refined between
// its neighbours.
double peakHz(std::vector<float> samples, double rate)
{
    // The transform needs a power of two, so the largest that fits is used and the remaining
    // samples are ignored: 20000 samples give n = 16384.
    size_t n = 1;
    while (n * 2 <= samples.size())
        n *= 2;
    std::vector<std::complex<double>> x(n);
    // The window fades both ends to zero, since the block rarely holds a whole number of cycles
    // and hard edges would spread the tone over many bins.
    for (size_t i = 0; i < n; ++i)
        x[i] = samples[i] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n - 1)));
    // j runs through the bit-reversed values of i: with n = 8, i = 1 gives j = 4 and i = 3 gives j
    // = 6. Swapping only when i is below j exchanges each pair once and not back again.
    for (size_t i = 1, j = 0; i < n; ++i) { // bit-reversal, then iterative butterflies
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    // Each pass joins two neighbouring transforms of len / 2 into one of len, with wk turning by
    // one step of w per bin.
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1;
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                const auto u = x[i + k], v = x[i + k + len / 2] * wk;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
            }
        }
    }
    // Bin 0 is the constant part and is skipped; the upper half mirrors the lower for real input.
    // The bounds also keep both neighbours of the best bin inside x.
    size_t best = 1;
    for (size_t k = 1; k < n / 2; ++k)
        if (std::abs(x[k]) > std::abs(x[best]))
            best = k;
    // A parabola through the logarithms of the three magnitudes puts the peak between bins. At 48
    // kHz and n = 16384 a bin is about 2.93 Hz wide and 997 Hz falls at about 340.3, so bin 340
    // alone would read about 996.1 Hz.
    const double a = std::log(std::abs(x[best - 1])), b = std::log(std::abs(x[best])),
                 c = std::log(std::abs(x[best + 1]));
    const double offset = 0.5 * (a - c) / (a - 2 * b + c);
    return (double(best) + offset) * rate / double(n);
}

class NDIFeedTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qputenv("NDI_RUNTIME_DIR_V6", TVX_STANDIN_NDI_V6); }
};

} // namespace

TEST_F(NDIFeedTest, ListsTheSourcesTheRuntimeFinds)
{
    ASSERT_TRUE(DeviceCatalog::ndiAvailable());
    const auto sources = DeviceCatalog::ndiSources();
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0], (CaptureDeviceInfo{QStringLiteral("ndi:ESTÚDIO (Câmera 1)"), QStringLiteral("ESTÚDIO (Câmera 1)"),
                                             CaptureDeviceInfo::Kind::ndi}));
    EXPECT_EQ(sources[2].name, QStringLiteral("Substituto v6"));
}

TEST_F(NDIFeedTest, PicturesReachTheSlotAndTheToneArrivesAt48kHz)
{
    std::mutex lock;
    std::vector<float> left;
    std::vector<size_t> blocks;
    auto feed = std::make_shared<NDIFeed>(QStringLiteral("ESTÚDIO (Câmera 1)"));
    // The sink runs on the receive thread, hence the lock around everything it shares with the
    // test.
    feed->setSink([&](const QString &key, const std::vector<std::vector<float>> &channels) {
        std::lock_guard guard(lock);
        EXPECT_EQ(key, QStringLiteral("ndi:ESTÚDIO (Câmera 1)"));
        EXPECT_EQ(channels.size(), 2u);
        blocks.push_back(channels[0].size());
        left.insert(left.end(), channels[0].begin(), channels[0].end());
    });
    ASSERT_FALSE(feed->start());
    const bool enough = waitFor([&] {
        std::lock_guard guard(lock);
        return left.size() >= 20000 && feed->slot()->frames() >= 3;
    });
    // Stopped before the assertion, which may leave the test early while the sink still refers to
    // its local variables.
    feed->stop();
    ASSERT_TRUE(enough);

    const QImage picture = feed->slot()->buffer();
    EXPECT_TRUE(picture.isNull()); // stopping emptied it
    std::lock_guard guard(lock);
    // 1024 × 48000 / 44100 is 1114.56, which makes 1115 samples.
    EXPECT_EQ(blocks.front(), 1115u); // 1024 samples at 44.1 kHz
    EXPECT_EQ(feed->channelCount(), 2);
    double sum = 0;
    for (float s : left)
        sum += double(s) * s;
    // The level is compared with the RMS of a sine of amplitude 0.5, about 0.354. 0 dB means that
    // resampling kept the level, and 0.5 dB allows about 6 percent.
    const double db = 20 * std::log10(std::sqrt(sum / double(left.size())) / (0.5 / std::sqrt(2.0)));
    EXPECT_LT(std::abs(db), 0.5) << db << " dB";
    EXPECT_NEAR(peakHz(left, 48000), 997.0, 2.0);
}

TEST_F(NDIFeedTest, NoSoundReachesTheSinkOnceStopHasReturned)
{
    // The sink's owner (the mixer, or this test's stack) may go as soon as
    // stop() returns, so a call still running then would touch freed memory.
    std::atomic<bool> stopped{false};
    std::atomic<int> calls{0}, late{0};
    auto feed = std::make_shared<NDIFeed>(QStringLiteral("ESTÚDIO (Câmera 1)"));
    feed->setSink([&](const QString &, const std::vector<std::vector<float>> &) {
        ++calls;
        // The pause makes it likely that stop() meets a call still running. Since stopped is set
        // only after stop() returns, a call that sees it set has outlasted stop().
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (stopped)
            ++late;
    });
    ASSERT_FALSE(feed->start());
    ASSERT_TRUE(waitFor([&] { return calls >= 2; }));
    feed->stop();
    stopped = true;
    const int atStop = calls;
    // Until the receive thread has ended: no call can come after that.
    std::weak_ptr<NDIFeed> weak = feed;
    // The receive thread keeps the feed alive while it runs, so the weak pointer expires only once
    // that thread has let go too.
    feed.reset();
    ASSERT_TRUE(waitFor([&] { return weak.expired(); }));
    EXPECT_EQ(late.load(), 0);
    EXPECT_EQ(calls.load(), atStop);
}

TEST_F(NDIFeedTest, PictureIsCopiedFromTheRuntimesFrame)
{
    auto feed = std::make_shared<NDIFeed>(QStringLiteral("ESTÚDIO (Letras)"));
    ASSERT_FALSE(feed->start());
    ASSERT_TRUE(waitFor([&] { return feed->slot()->frames() >= 2; }));
    // Taken before stop(), which empties the slot. The pixels are read afterwards, so the image
    // has to own them.
    const QImage picture = feed->slot()->buffer();
    feed->stop();
    ASSERT_EQ(picture.size(), QSize(64, 36));
    // As the stand-in draws it: green from the row, red from the column.
    EXPECT_EQ(qGreen(picture.pixel(20, 5)), 35);
    EXPECT_EQ(qRed(picture.pixel(20, 5)), 80);
    EXPECT_EQ(qAlpha(picture.pixel(20, 5)), 255);
}

TEST_F(NDIFeedTest, SoundFramesOfAnyShape)
{
    // The feed is never started: audio() is called directly, so the sink runs on this thread and
    // needs no lock.
    NDIFeed feed(QStringLiteral("X"));
    std::vector<std::vector<float>> got;
    feed.setSink([&](const QString &, const std::vector<std::vector<float>> &c) { got = c; });
    // Large enough for the widest row: six channels, each 4096 bytes or 1024 floats after the
    // last.
    std::vector<float> data(6 * 1024, 0.25f);
    // Zero in gotChannels means that the sink must not be called. One feed serves all rows, and
    // the refused frames expect the count of 1 that the mono frame before them gave, so the order
    // of rows matters. In the last row a stride of 100 bytes is less than the 4096 that 1024
    // floats take, so the channels would overlap.
    const struct {
        const char *what;
        int rate, channels, samples, stride;
        size_t gotChannels, gotSamples;
        int count;
    } cases[] = {
        {"44.1 kHz stereo", 44100, 2, 1024, 4096, 2, 1115, 2},
        {"six channels", 48000, 6, 1024, 4096, 6, 1024, 6},
        {"48 kHz within 1 Hz is not resampled", 48001, 1, 1024, 4096, 1, 1024, 1},
        {"no rate is passed on", 0, 1, 1024, 4096, 1, 1024, 1},
        {"no samples", 48000, 2, 0, 4096, 0, 0, 1},
        {"no channels", 48000, 0, 1024, 4096, 0, 0, 1},
        {"overlapping channels", 48000, 2, 1024, 100, 0, 0, 1},
    };
    for (const auto &c : cases) {
        // Emptied for each row, or a refused frame would appear to deliver the sound of the row
        // before.
        got.clear();
        ndib_frame frame{};
        frame.audio_rate = c.rate, frame.audio_channels = c.channels, frame.audio_samples = c.samples;
        frame.audio_stride = c.stride, frame.audio_data = data.data();
        feed.audio(frame);
        EXPECT_EQ(got.size(), c.gotChannels) << c.what;
        if (!got.empty()) {
            EXPECT_EQ(got[0].size(), c.gotSamples) << c.what;
        }
        EXPECT_EQ(feed.channelCount(), c.count) << c.what;
    }
}

TEST_F(NDIFeedTest, MissingSourceWaitsQuietlyAndStopEndsTheThread)
{
    auto feed = std::make_shared<NDIFeed>(QStringLiteral("NINGUÉM (Saída)"));
    // None yet when the runtime is not loaded before the start.
    const int refused = std::max(0, refusedReceivers());
    ASSERT_FALSE(feed->start());
    // Once the runtime has turned the source down, the feed waits for it.
    ASSERT_TRUE(waitFor([&] { return refusedReceivers() > refused; }));
    // A source that is not there is no error: the feed stays running without a picture.
    EXPECT_TRUE(feed->running());
    EXPECT_EQ(feed->slot()->frames(), 0u);
    std::weak_ptr<NDIFeed> weak = feed;
    feed->stop();
    feed.reset();
    EXPECT_TRUE(waitFor([&] { return weak.expired(); }));
}

TEST_F(NDIFeedTest, StoppingWhileFramesArriveIsCleanAThousandTimes)
{
    std::vector<std::weak_ptr<NDIFeed>> feeds;
    std::atomic<int> heard{0};
    for (int i = 0; i < 1000; ++i) {
        auto feed = std::make_shared<NDIFeed>(QStringLiteral("ESTÚDIO (Letras)"));
        feed->setSink([&](const QString &, const std::vector<std::vector<float>> &) { ++heard; });
        ASSERT_FALSE(feed->start());
        // Every third feed gets 500 microseconds and the others are stopped right after the start,
        // so that stop() falls at different stages of the thread's work.
        if (i % 3 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        const auto slot = feed->slot();
        feed->stop();
        EXPECT_TRUE(slot->buffer().isNull());
        feeds.push_back(feed);
    }
    // The sinks refer to heard on this stack, so the test waits here for the feeds to go before it
    // returns.
    EXPECT_TRUE(waitFor([&] {
        for (const auto &f : feeds)
            if (!f.expired())
                return false;
        return true;
    }));
}

// Run in a fresh process of its own: the runtime is tried once per process.
TEST(NDIFeedWithoutRuntime, StartSaysToInstallIt)
{
    // The variable marks the child, which runs the checks and returns; without it the child would
    // start yet another process.
    if (qEnvironmentVariableIsSet("TVX_NDI_CHILD")) {
        NDIFeed feed(QStringLiteral("ESTÚDIO (Letras)"));
        const auto error = feed.start();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, 3);
        EXPECT_EQ(error->text, QStringLiteral("NDI não instalado neste computador (instale o NDI Tools)"));
        EXPECT_FALSE(feed.running());
        EXPECT_TRUE(DeviceCatalog::ndiSources().empty());
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The fixture's qputenv changes this process's environment, which the child would inherit, so
    // both folders are taken out.
    env.remove(QStringLiteral("NDI_RUNTIME_DIR_V6"));
    env.remove(QStringLiteral("NDI_RUNTIME_DIR_V5"));
    env.insert(QStringLiteral("TVX_NDI_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=NDIFeedWithoutRuntime.StartSaysToInstallIt")});
    ASSERT_TRUE(child.waitForFinished(120000));
    // A crash shows in the exit status, a failed check in the exit code, and forwarded output lets
    // the child's messages appear here.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}

// The hub waits for every NDI receive thread when it closes, also those of
// sources it let go before, so none runs inside the runtime when it unloads.
TEST_F(NDIFeedTest, ClosingTheHubJoinsEveryReceiveThread)
{
    CaptureHub hub([](const QString &, const std::vector<std::vector<float>> &) {});
    const auto ndi = [](const QString &name) {
        VideoSource s;
        s.kind = VideoSourceKind::ndi;
        s.deviceID = name;
        return s;
    };
    hub.reconcile({ndi(QStringLiteral("ESTÚDIO (Letras)")), ndi(QStringLiteral("NINGUÉM (Saída)"))}, {});
    // Threads are counted by name, so the test depends on the name the feed gives its thread. The
    // missing source counts too, since its thread goes on waiting.
    ASSERT_TRUE(waitFor([] { return threadNames().count(QStringLiteral("tavrixel.ndi")) == 2; }));
    hub.reconcile({ndi(QStringLiteral("ESTÚDIO (Letras)"))}, {}); // one let go, still ending
    hub.stopAll();
    // Checked at once and without waitFor: the threads must be gone when stopAll() returns, not
    // some time later.
    EXPECT_EQ(threadNames().count(QStringLiteral("tavrixel.ndi")), 0);
}
