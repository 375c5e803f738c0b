#include <gtest/gtest.h>

#include "StandInBackend.h"
#include "TestSupport.h"
#include "devices/AudioInputFeed.h"
#include "devices/AudioResample.h"
#include "devices/CameraFeed.h"
#include "devices/DeviceCatalog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>

using namespace tvx;

// Output sample k is read at input position k * from / to, blending its two neighbours. Doubling
// {0, 1} reads positions 0, 0.5, 1 and 1.5; the last lies past the end, so the slope of the final
// pair is carried on to 1.5. Halving {0, 1, 2, 3} reads positions 0 and 2.
TEST(AudioResample, LinearTable)
{
    const struct {
        const char *what;
        std::vector<float> in;
        double from, to;
        std::vector<float> out;
    } cases[] = {
        {"one sample stays", {0.7f}, 44100, 48000, {0.7f}},
        {"nothing stays nothing", {}, 44100, 48000, {}},
        {"doubling extrapolates the end", {0, 1}, 1, 2, {0, 0.5f, 1, 1.5f}},
        {"halving", {0, 1, 2, 3}, 2, 1, {0, 2}},
        {"no rate leaves it", {1, 2, 3}, 0, 48000, {1, 2, 3}},
        {"no target leaves it", {1, 2, 3}, 48000, -1, {1, 2, 3}},
    };
    // Comparing without a tolerance works because the computed results, such as 0.5 and 1.5, are
    // exact in binary floats.
    for (const auto &c : cases)
        EXPECT_EQ(AudioResample::linear(c.in, c.from, c.to), c.out) << c.what;

    std::vector<float> ramp(480);
    for (int i = 0; i < 480; ++i)
        ramp[i] = std::sin(i * 0.1f);
    // Equal rates must hand back the very same floats, with no rounding from an interpolation in
    // between.
    EXPECT_EQ(AudioResample::linear(ramp, 48000, 48000), ramp);
    // 1024 * 48000 / 44100 is about 1114.56 and has to become 1115, not 1114. The 441 samples of
    // the next check last 10 ms and give exactly 480.
    EXPECT_EQ(AudioResample::linear(std::vector<float>(1024), 44100, 48000).size(), 1115u);
    EXPECT_EQ(AudioResample::linear(std::vector<float>(441), 44100, 48000).size(), 480u);
}

TEST(AudioInputFeed, EveryFloatLayoutBecomesPlanar48kHz)
{
    // One stereo block of 10 ms at 44.1 kHz. Left is 0.5 throughout and right -0.25, so swapped
    // channels show up in the first sample.
    std::vector<float> interleaved(441 * 2);
    for (int i = 0; i < 441; ++i) {
        interleaved[2 * i] = 0.5f;
        interleaved[2 * i + 1] = -0.25f;
    }
    std::vector<float> a(256, 0.1f), b(256, 0.2f);
    std::vector<std::int16_t> shorts(512);
    std::vector<float> broken = interleaved; // a driver handing over NaN and infinities
    // Indices 0, 2 and 4 are the left samples of frames 0, 1 and 2, in the channel whose samples
    // are checked below.
    broken[0] = std::numeric_limits<float>::quiet_NaN();
    broken[2] = std::numeric_limits<float>::infinity();
    broken[4] = -std::numeric_limits<float>::infinity();
    // The packet only borrows the sample pointers, so the vectors above have to outlive the table.
    const auto packet = [](double rate, int channels, bool planar, int frames, std::vector<const void *> buffers,
                           bool isFloat = true, int bits = 32) {
        AudioPacket p;
        p.sampleRate = rate, p.channelsPerFrame = channels, p.nonInterleaved = planar, p.frames = frames;
        p.buffers = std::move(buffers), p.isFloat = isFloat, p.bitsPerChannel = bits;
        return p;
    };
    const struct {
        const char *what;
        AudioPacket packet;
        // With -1 the callback must not run at all; with 0 it runs once and gets an empty channel
        // list.
        int channels; // -1: dropped
        size_t samples;
        float first;
    } cases[] = {
        {"44.1 kHz interleaved stereo", packet(44100, 2, false, 441, {interleaved.data()}), 2, 480, 0.5f},
        {"planar, a buffer without data skipped", packet(48000, 3, true, 256, {a.data(), nullptr, b.data()}), 2, 256,
         0.1f},
        {"48000.5 Hz is not resampled", packet(48000.5, 2, false, 441, {interleaved.data()}), 2, 441, 0.5f},
        {"no rate is passed on", packet(0, 2, false, 441, {interleaved.data()}), 2, 441, 0.5f},
        {"interleaved without data gives no channels", packet(48000, 2, false, 441, {nullptr}), 0, 0, 0},
        {"16-bit integers are dropped", packet(48000, 2, false, 256, {shorts.data()}, false, 16), -1, 0, 0},
        {"64-bit floats are dropped", packet(48000, 1, false, 256, {a.data()}, true, 64), -1, 0, 0},
        {"no frames are dropped", packet(48000, 2, false, 0, {interleaved.data()}), -1, 0, 0},
        {"NaN and infinities are silence", packet(44100, 2, false, 441, {broken.data()}), 2, 480, 0.0f},
    };
    for (const auto &c : cases) {
        int calls = 0;
        std::vector<std::vector<float>> got;
        // No backend is needed, since deliver takes the packet directly and start is not called.
        AudioInputFeed feed(QStringLiteral("mic"), [&](const QString &, const std::vector<std::vector<float>> &ch) {
            ++calls;
            got = ch;
        }, nullptr);
        feed.deliver(c.packet);
        if (c.channels < 0) {
            EXPECT_EQ(calls, 0) << c.what;
            EXPECT_EQ(feed.channelCount(), 0) << c.what;
            continue;
        }
        EXPECT_EQ(calls, 1) << c.what; // also with no channels
        ASSERT_EQ(int(got.size()), c.channels) << c.what;
        EXPECT_EQ(feed.channelCount(), c.channels) << c.what;
        if (!got.empty()) {
            EXPECT_EQ(got[0].size(), c.samples) << c.what;
            EXPECT_FLOAT_EQ(got[0][0], c.first) << c.what;
            // Resampling blends neighbouring samples, so a NaN replaced too late would already
            // have spread; that is why the whole channel is checked and not just its first sample.
            EXPECT_TRUE(std::all_of(got[0].begin(), got[0].end(), [](float v) { return std::isfinite(v); })) << c.what;
        }
    }
}

// A start returns an error when it fails and nothing when it succeeds. Cameras and audio inputs
// differ in the code, 1 and 2, as well as in the text.
TEST(CameraFeed, MissingCameraIsNamedAndPicturesGoToTheSlot)
{
    auto backend = std::make_shared<test::StandInBackend>();
    CameraFeed missing(backend);
    const auto error = missing.start(QStringLiteral("cam-9"), false);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 1);
    EXPECT_EQ(error->text, QStringLiteral("Câmera/dispositivo não encontrado"));

    // An empty callback is enough, because this start fails and no sound is delivered.
    AudioInputFeed noMic(QStringLiteral("mic-9"), {}, backend);
    const auto micError = noMic.start(QStringLiteral("mic-9"));
    ASSERT_TRUE(micError);
    EXPECT_EQ(micError->code, 2);
    EXPECT_EQ(micError->text, QStringLiteral("Entrada de áudio não encontrada"));

    CameraFeed feed(backend);
    ASSERT_FALSE(feed.start(QStringLiteral("cam-2"), true));
    QImage picture(32, 18, QImage::Format_ARGB32_Premultiplied);
    // Fully opaque, so the premultiplied format keeps the colour unchanged and the pixel can be
    // compared directly.
    picture.fill(0xff336699);
    ASSERT_TRUE(backend->sendPicture(QStringLiteral("cam-2"), picture));
    EXPECT_EQ(feed.slot()->buffer().pixel(3, 3), 0xff336699);
    feed.stop();
    EXPECT_FALSE(backend->sendPicture(QStringLiteral("cam-2"), picture)); // the session is closed
    EXPECT_TRUE(feed.slot()->buffer().isNull());
    // Two starts but one entry: cam-9 failed before a session was asked for, and cam-2 passed its
    // true on.
    EXPECT_EQ(backend->uhdAsked, std::vector<bool>{true});
}

namespace {

// A private PulseAudio with a null sink "S" and an input "Mic" that hears it
// (Qt lists no monitor sources, so the monitor is remapped as an input).
class PrivatePulse {
public:
    PrivatePulse()
    {
        const QString pulse = test::findProgram(QStringLiteral("pulseaudio"));
        if (pulse.isEmpty())
            return;
        home_ = test::freshFolder(QStringLiteral("pulse-home"));
        // A fresh HOME keeps the user's own PulseAudio settings out of the test. The variable
        // changes for the whole process, so the clients in it see the same folder.
        qputenv("HOME", home_.toUtf8());
        QProcess start;
        // With -n the default script is not read, so the daemon loads just the modules named here,
        // in this order: sink S has to exist before its monitor can be remapped as Mic. The
        // launching process returns once the daemon is up, and its exit code decides running_.
        start.start(pulse, {"-n", "--daemonize=yes", "--exit-idle-time=-1", "--use-pid-file=yes",
                            "--load=module-null-sink sink_name=S",
                            "--load=module-remap-source master=S.monitor source_name=Mic",
                            "--load=module-native-protocol-unix"});
        running_ = start.waitForFinished(30000) && start.exitCode() == 0;
    }
    ~PrivatePulse()
    {
        if (!running_)
            return;
        // The daemon has detached from the QProcess that launched it, so its pid has to come from
        // the file that --use-pid-file made it write.
        QFile pidFile(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pulse/pid");
        if (pidFile.open(QIODevice::ReadOnly)) {
            const qint64 pid = pidFile.readAll().trimmed().toLongLong();
            // Text that is no number converts to 0, and kill with 0 or a negative pid signals
            // whole groups of processes, so only values above 1 are used.
            if (pid > 1)
                ::kill(pid_t(pid), SIGTERM);
        }
    }
    bool running() const { return running_; }

private:
    QString home_;
    bool running_ = false;
};

} // namespace

TEST(AudioInputFeed, SamplesArriveFromARealInputThroughQtMultimedia)
{
    // Declared first and so destroyed last: the feed is gone before the server is told to exit.
    PrivatePulse pulse;
    if (!pulse.running())
        GTEST_SKIP() << "PulseAudio could not be started";
    const auto inputs = DeviceCatalog::audioDevices();
    const auto monitor = std::find_if(inputs.begin(), inputs.end(),
                                      [](const CaptureDeviceInfo &d) { return d.id == QStringLiteral("Mic"); });
    ASSERT_NE(monitor, inputs.end()) << inputs.size() << " inputs";
    EXPECT_EQ(monitor->kind, CaptureDeviceInfo::Kind::audio);

    std::mutex lock;
    std::vector<float> left;
    AudioInputFeed feed(monitor->id, [&](const QString &key, const std::vector<std::vector<float>> &channels) {
        std::lock_guard guard(lock);
        EXPECT_EQ(key, monitor->id);
        if (!channels.empty())
            left.insert(left.end(), channels[0].begin(), channels[0].end());
    }, CaptureBackend::system());
    ASSERT_FALSE(feed.start(monitor->id));

    // A 440 Hz tone at half scale played into the sink.
    QProcess player;
    player.start(test::findProgram(QStringLiteral("pacat")),
                 {"--playback", "-d", "S", "--format=float32le", "--rate=48000", "--channels=1", "--raw"});
    ASSERT_TRUE(player.waitForStarted());
    // Three seconds of mono sound, 48000 * 3 samples of 4 bytes each.
    QByteArray tone(48000 * 4 * 3, Qt::Uninitialized);
    auto *s = reinterpret_cast<float *>(tone.data());
    for (int i = 0; i < 48000 * 3; ++i)
        s[i] = 0.5f * std::sin(2 * M_PI * 440.0 * i / 48000.0);
    // The bytes are only queued here. The event loop below passes them on to pacat, and closing
    // the channel lets pacat see the end of its input and finish.
    player.write(tone);
    player.closeWriteChannel();

    float peak = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (peak < 0.4f && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::lock_guard guard(lock);
        for (float v : left)
            peak = std::max(peak, std::abs(v));
    }
    player.waitForFinished(30000);
    feed.stop();
    EXPECT_GT(feed.channelCount(), 0);
    // The tone peaks at 0.5. The bounds 0.4 and 0.6 leave room for resampling but catch a halved
    // level (0.25) or a doubled one (1.0).
    EXPECT_GT(peak, 0.4f);
    EXPECT_LT(peak, 0.6f);
}

// Machines without a camera list none and skip; with one, its pictures arrive as BGRA.
TEST(CameraFeed, PicturesFromARealCameraThroughQtMultimedia)
{
    const auto cameras = DeviceCatalog::videoDevices();
    for (const auto &camera : cameras)
        EXPECT_EQ(camera.kind, CaptureDeviceInfo::Kind::video);
    if (cameras.empty())
        GTEST_SKIP() << "no camera on this machine";
    CameraFeed feed(CaptureBackend::system());
    ASSERT_FALSE(feed.start(cameras.front().id, false));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (feed.slot()->frames() == 0 && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Taken before stop, which empties the slot; the QImage held here keeps its pixels.
    const QImage picture = feed.slot()->buffer();
    feed.stop();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
}
