// The programme burns the football graphics in: a match with its scorebug
// streamed to nginx on loopback comes back with the team strips in place.

#include "streaming/StreamEngine.h"

#include "devices/FrameSlot.h"
#include "football/SportsState.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"
#include "streaming/TestSource.h"

#include "MediaCheck.h"
#include "RtmpTestPeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace tvx;
using namespace tvx::test;

namespace {

// Looks at the condition every 50 ms, and once more after the deadline, so a change during the
// last sleep still counts. The steady clock keeps the wait right if the system time is set
// meanwhile.
bool waitUntil(const std::function<bool()> &done, double seconds)
{
    // The limit is cut to whole milliseconds: 0.5 becomes 500.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(qint64(seconds * 1000));
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

struct Rgb {
    int r, g, b;
};

// BT.709 video range, as the encoder writes it.
Rgb rgbAt(const Plane &p, int x, int y)
{
    // Video range puts black at 16 and white at 235: 16 gives 0, and 235 gives 219 × 1.164, about
    // 255.
    const double luma = 1.164 * (p.y[size_t(y) * size_t(p.width) + size_t(x)] - 16);
    // One chroma sample covers 2 × 2 pixels, so both coordinates are halved. In a 1920-wide frame
    // the pixel (285, 112) uses chroma sample (142, 56), index 56 × 960 + 142 = 53902.
    const size_t c = size_t(y / 2) * size_t(p.width / 2) + size_t(x / 2);
    const double u = p.u[c] - 128, v = p.v[c] - 128;
    auto clamp = [](double d) { return int(std::clamp(std::lround(d), 0L, 255L)); };
    return {clamp(luma + 1.793 * v), clamp(luma - 0.213 * u - 0.533 * v), clamp(luma + 2.112 * u)};
}

} // namespace

TEST(ScorebugBurnIn, TheHomeStripReachesTheStreamWhereTheCardPutsIt)
{
    if (!NginxPeer::available() || findProgram("ffmpeg").isEmpty())
        GTEST_SKIP() << "nginx with the RTMP module or ffmpeg is not installed";
    NginxPeer nginx;
    ASSERT_TRUE(nginx.start()) << nginx.errorLog().toStdString();

    Match match;
    match.home.short_ = QStringLiteral("CAS");
    match.home.primary = RGBA{0.9, 0.1, 0.1, 1};
    match.home.tertiary = RGBA{0.1, 0.1, 0.9, 1};
    match.away.short_ = QStringLiteral("VIS");
    match.away.primary = RGBA{0.1, 0.8, 0.1, 1};
    Renderer renderer{MediaClock::system(), showLayers()};
    renderer.write([&match](GraphicsState &s) {
        // The margin is a share of the frame: 0.05 of 1920 × 1080 gives the card corner (96, 54)
        // that the probes below count from.
        s.global.margin = 0.05;
        s.edit<SportsState>().match = std::make_shared<const Match>(match);
        s.edit<SportsState>().scorebug = Fade{1, 1, -100, 0};
    });

    StreamEngine engine(renderer);
    StreamSettings settings;
    AudioChannel tone;
    tone.deviceID = QStringLiteral("teste:tom");
    settings.channels = {tone};
    engine.applySettings(settings);
    // Carries the same identifier as the channel in the settings above.
    TestSource sound(16, 16, 30, &engine.mixer(), QStringLiteral("teste:tom"));
    QImage grey(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    // A neutral grey has equal red, green and blue, so it stands apart from the strips' colours.
    grey.fill(QColor(60, 60, 60));
    auto programme = std::make_shared<FrameSlot>();
    programme->set(grey);
    sound.start();
    engine.start();
    engine.setProgram(programme, 0);

    // Shared with the publisher's reports, which may outlive a test that gives up.
    const auto live = std::make_shared<std::atomic<bool>>(false);
    const auto endpoint = RTMPEndpoint::parse(QString("rtmp://127.0.0.1:%1/live").arg(nginx.rtmpPort), "placar");
    // The pointer-like result is dereferenced in the next call, so an empty one must end the test
    // here.
    ASSERT_TRUE(endpoint);
    engine.startPublisher(QUuid::createUuid(), "Horizontal", *endpoint, StreamFormat::horizontal, settings,
                          [live](const RTMPPublisherState &s) {
                              if (s.kind == RTMPPublisherState::Live)
                                  *live = true;
                          });
    // However long a busy machine takes.
    ASSERT_TRUE(waitUntil([&] { return live->load(); }, 120)) << nginx.errorLog().toStdString();
    const auto sent = [&engine] {
        quint64 bytes = 0;
        for (const auto &[id, stats] : engine.publisherStats())
            bytes += stats.bytes;
        return bytes;
    };
    // An EXPECT, not an ASSERT: if too few bytes go out, the outputs are still stopped in order
    // below.
    EXPECT_TRUE(waitUntil([&] { return sent() > 300'000; }, 120)) << sent();
    engine.stopOutputs(QStringLiteral("fim do teste"));
    engine.stop();
    sound.stop();
    nginx.stop();

    // Read after nginx has stopped, when the recording is no longer being written.
    const std::vector<Plane> frames = decodeFile(nginx.recording("placar"));
    // Must hold before back() is called, which is undefined on an empty vector.
    ASSERT_GT(frames.size(), 10u);
    const Plane &last = frames.back();
    // The probe positions are pixels of a 1920-wide frame and mean nothing at another width.
    ASSERT_EQ(last.width, 1920);
    // Card at (96, 54); the strips are its bottom 5 rows (y 109…114), the
    // home one over x 96…297 with its inner 24 in the tertiary colour.
    struct Probe {
        int x, y;
        Rgb want;
        const char *what;
    };
    // The wanted values are the team colours times 255: 0.9 gives 230, 0.1 gives 26 and 0.8 gives
    // 204. x = 96 + 189 = 285 falls in the home strip's inner 24 pixels, 273 to 297, and 96 + 330
    // = 426 lies past its end.
    const Probe probes[] = {
        {96 + 80, 112, {230, 26, 26}, "home strip"},
        {96 + 189, 112, {26, 26, 230}, "its inner end"},
        {96 + 330, 112, {26, 204, 26}, "away strip"},
        {960, 700, {60, 60, 60}, "the programme elsewhere"},
    };
    for (const Probe &p : probes) {
        const Rgb got = rgbAt(last, p.x, p.y);
        // Lossy encoding and halved chroma shift the colours. A tolerance of 40 absorbs that and
        // still tells 230 or 204 from 26.
        EXPECT_NEAR(got.r, p.want.r, 40) << p.what;
        EXPECT_NEAR(got.g, p.want.g, 40) << p.what;
        EXPECT_NEAR(got.b, p.want.b, 40) << p.what;
    }
}
