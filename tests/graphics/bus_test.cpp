#include "church/ChurchGraphics.h"
#include "church/WebFrameStore.h"
#include "core/MediaClock.h"
#include "graphics/renderer/GraphicsBus.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"

#include "support/TestSupport.h"
#include "web_page_fixture.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <atomic>
#include <chrono>

#include <thread>
#include <vector>

using namespace tvx;

namespace {

quint32 pixelAt(const Frame &frame, int x, int y)
{
    return reinterpret_cast<const quint32 *>(frame.bits() + size_t(y) * frame.bytesPerLine())[x];
}

} // namespace

TEST(GraphicsBus, EmptySizeGivesNoFrame)
{
    ManualClock clock;
    Renderer renderer(clock, showLayers());
    EXPECT_EQ(renderer.bus().frame(0, 1080), nullptr);
    EXPECT_EQ(renderer.bus().frame(1920, -1), nullptr);
    EXPECT_EQ(renderer.bus().renderCount(), 0u);
    EXPECT_EQ(GraphicsBus::key(1920, 1080), 125830200u);
    EXPECT_EQ(GraphicsBus::key(1080, 1920), 70780800u);
}

TEST(GraphicsBus, SharesOneRenderPerSizeWithinTheWindow)
{
    ManualClock clock(500);
    Renderer renderer(clock, showLayers());
    auto &bus = renderer.bus();
    const auto first = bus.frame(1920, 1080);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width(), 1920);
    EXPECT_EQ(first->height(), 1080);

    clock.advance(0.015);
    EXPECT_EQ(bus.frame(1920, 1080), first);
    EXPECT_EQ(bus.renderCount(), 1u);
    // An output whose tick woke early still gets a new picture, never the
    // one it shows.
    const auto early = bus.frame(1920, 1080, first.get());
    EXPECT_NE(early, first);
    EXPECT_EQ(bus.renderCount(), 2u);
    clock.advance(0.001);
    EXPECT_EQ(bus.frame(1920, 1080), early) << "the others share it";

    // Another size is its own entry.
    const auto portrait = bus.frame(1080, 1920);
    EXPECT_NE(portrait, first);
    EXPECT_EQ(bus.renderCount(), 3u);

    // The age counts from the first request: 16 ms after it, a new render.
    clock.set(500.015 + 0.016);
    const auto second = bus.frame(1920, 1080);
    EXPECT_NE(second, early);
    EXPECT_EQ(bus.renderCount(), 4u);
}

TEST(GraphicsBus, ThreeSixtyHertzConsumersCauseSixtyRenders)
{
    ManualClock clock(100);
    Renderer renderer(clock, showLayers());
    const double phases[] = {0.0, 0.004, 0.011};  // three outputs ticking out of step
    for (int tick = 0; tick < 60; ++tick)
        for (double phase : phases) {
            clock.set(100 + tick / 60.0 + phase);
            ASSERT_NE(renderer.bus().frame(320, 180), nullptr);
        }
    EXPECT_EQ(renderer.bus().renderCount(), 60u);
}

TEST(GraphicsBus, DrawsTheLiveStateAndNeverRewritesAHeldFrame)
{
    ManualClock clock(100);
    Renderer renderer(clock, showLayers());
    auto store = std::make_shared<WebFrameStore>();
    test::showPage(renderer, qRgba(0, 0, 200, 255), store);
    const auto held = renderer.bus().frame(1920, 1080);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(pixelAt(*held, 10, 10), qRgba(0, 0, 200, 255));

    // An open edit's working copy is not what the outputs show.
    renderer.withLive([](Renderer::Live &live) {
        live.edit = Renderer::EditSpec{[](const GraphicsState &, GraphicsState &) {}, {}};
        live.draft.edit<ChurchGraphics>().web = Fade{};
    });
    test::showPage(renderer, qRgba(200, 0, 0, 255), store);
    for (int i = 0; i < 8; ++i) {  // more renders than the pool keeps
        clock.advance(0.02);
        const auto fresh = renderer.bus().frame(1920, 1080);
        EXPECT_EQ(pixelAt(*fresh, 10, 10), qRgba(200, 0, 0, 255));
    }
    EXPECT_EQ(pixelAt(*held, 10, 10), qRgba(0, 0, 200, 255));
}

TEST(GraphicsBus, ConcurrentRequestsShareOneRender)
{
    ManualClock clock(100);
    Renderer renderer(clock, showLayers());
    std::vector<std::shared_ptr<const Frame>> frames(6);
    std::vector<std::thread> outputs;
    for (size_t i = 0; i < frames.size(); ++i)
        outputs.emplace_back([&, i] { frames[i] = renderer.bus().frame(640, 360); });
    for (auto &t : outputs)
        t.join();
    EXPECT_EQ(renderer.bus().renderCount(), 1u);
    for (const auto &f : frames)
        EXPECT_EQ(f, frames.front());
}

namespace {

// Opaque pixels in the top-right quarter, where the logo sits by default.
int logoPixels(const Frame &frame)
{
    const QImage image = frame.constImage();
    int count = 0;
    for (int y = 0; y < image.height() / 2; ++y)
        for (int x = image.width() / 2; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) == 255;
    return count;
}

QString writeLogo(const QString &name, QRgb colour)
{
    // Large and noisy, so decoding it is real work.
    QImage logo(2400, 1200, QImage::Format_ARGB32);
    QRandomGenerator random(3);
    for (int y = 0; y < logo.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(logo.scanLine(y));
        for (int x = 0; x < logo.width(); ++x)
            line[x] = (colour & 0xffffff00u) | (random.generate() & 0x3f) | 0xff000000u;
    }
    const QString path = test::freshFolder("logo") + "/" + name;
    EXPECT_TRUE(logo.save(path));
    return path;
}

} // namespace

// A logo put on air is decoded off the render path: the frame that first
// meets it comes back at once without it, the frames after the decode show it.
TEST(GraphicsBus, NewLogoIsDecodedOffTheRenderPath)
{
    ManualClock clock(100);
    Renderer renderer(clock, showLayers());
    const QString path = writeLogo("logo.png", qRgb(200, 0, 0));
    renderer.write([&](GraphicsState &s) {
        s.logoPath = path;
        s.logo = Fade{1, 1, 0, 0};
    });
    const auto first = renderer.bus().frame(480, 270);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(logoPixels(*first), 0) << "the render waited for the file";
    renderer.waitForDecodes();
    clock.advance(0.02);
    const auto later = renderer.bus().frame(480, 270);
    ASSERT_NE(later, nullptr);
    EXPECT_GT(logoPixels(*later), 100);
}

// Outputs of two sizes on several threads while the operator changes the
// logo: every request gets a frame, one render per size and interval.
TEST(GraphicsBus, OutputsOnSeveralThreadsWhileTheLogoChanges)
{
    ManualClock clock(100);
    Renderer renderer(clock, showLayers());
    const QString logos[] = {writeLogo("a.png", qRgb(200, 0, 0)), writeLogo("b.png", qRgb(0, 200, 0))};
    std::atomic<bool> stop{false};
    std::atomic<int> nullFrames{0}, frames{0};
    std::vector<std::thread> outputs;
    for (int t = 0; t < 4; ++t)
        outputs.emplace_back([&, t] {
            while (!stop) {
                const auto f = t % 2 ? renderer.bus().frame(320, 180) : renderer.bus().frame(180, 320);
                (f ? frames : nullFrames)++;
            }
        });
    for (int i = 0; i < 40; ++i) {
        const QString &path = logos[i % 2];
        renderer.reloadImage(path);
        renderer.write([&](GraphicsState &s) {
            s.logoPath = path;
            s.logo = Fade{1, 1, 0, 0};
        });
        clock.advance(0.02);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // However late a loaded machine runs the outputs; the bound is for a hang only.
    EXPECT_TRUE(test::processEventsUntil([&] { return frames > 40; }));
    stop = true;
    for (auto &t : outputs)
        t.join();
    renderer.waitForDecodes();
    EXPECT_EQ(nullFrames, 0);
    EXPECT_GT(frames, 40);
    EXPECT_LE(renderer.bus().renderCount(), 2u * 41u);
}
