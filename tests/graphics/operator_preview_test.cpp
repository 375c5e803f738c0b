/*
 * Checks how the operator's preview turns the renderer's state into pictures, and when a tick has
 * nothing to draw. State goes in through the renderer's write, a tick draws it in the chosen mode,
 * and the tests read the shown frame and the counters of renders and draws. A manual clock, moved
 * by the tests themselves, puts each tick at a known point of a fade; the view's test uses the
 * system clock, as its driver ticks without being called. PreviewLoop is also tried alone with
 * tiny frames, and the two functions that judge a state at a given time are called directly. Where
 * threads meet, promises and futures fix the order of steps.
 */
#include "church/ChurchGraphics.h"
#include "core/LTStyle.h"
#include "core/MediaClock.h"
#include "football/SportsState.h"
#include "graphics/renderer/GraphicsBus.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"
#include "graphics/views/OperatorPreview.h"
#include "graphics/views/PreviewDriver.h"
#include "graphics/views/PreviewLoop.h"
#include "support/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>

using namespace tvx;

namespace {

class OperatorPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fade runs from 1 to 1 with no length, so the lower third is fully on air at whatever
        // time the clock shows, and tests need not wait for it.
        renderer.write([](GraphicsState &s) {
            s.lowerTitle = "Mariana Albuquerque";
            s.lowerSubtitle = "Repórter";
            s.lowerStyle = LTStyle::presets()[1]; // translucent box
            s.lower = Fade{1, 1, 0, 0};
        });
    }
    // Ticks by hand instead of starting the driver, so the frame returned is the one this mode
    // leaves on show.
    QImage frameIn(PreviewMode mode)
    {
        driver.setMode(mode);
        driver.tick();
        return driver.shownFrame();
    }

    // The order of these members matters: the renderer is built on the clock and the driver on the
    // renderer, and they are destroyed in reverse.
    ManualClock clock{500};
    Renderer renderer{clock, showLayers()};
    PreviewDriver driver{renderer};
};

} // namespace

TEST_F(OperatorPreviewTest, FillAndKeyAreTheCompositeOverBlackAndItsOpacity)
{
    // The clock stands still between the three calls, so the pictures differ by their mode alone
    // and can be compared pixel by pixel.
    const QImage composite = frameIn(PreviewMode::composite);
    const QImage fill = frameIn(PreviewMode::fill);
    const QImage key = frameIn(PreviewMode::key);
    ASSERT_EQ(composite.size(), QSize(640, 360));
    int partial = 0;
    for (int y = 0; y < 360; ++y) {
        const auto *c = reinterpret_cast<const quint32 *>(composite.constScanLine(y));
        const auto *f = reinterpret_cast<const quint32 *>(fill.constScanLine(y));
        const auto *k = reinterpret_cast<const quint32 *>(key.constScanLine(y));
        for (int x = 0; x < 640; ++x) {
            const quint32 a = c[x] >> 24;
            // Multiplying by 0x010101 copies the opacity into red, green and blue: an alpha of
            // 0x80 gives the opaque grey 0xFF808080.
            ASSERT_EQ(k[x], 0xFF000000u | a * 0x010101u) << x << "," << y;
            // The colours stay as they are and the alpha alone is filled: 0x80402010 becomes
            // 0xFF402010.
            ASSERT_EQ(f[x], c[x] | 0xFF000000u) << x << "," << y; // premultiplied over black
            partial += a > 0 && a < 255;
        }
    }
    // Without enough half-transparent pixels the loop above would compare little more than empty
    // and opaque ones, and prove nothing about the blend.
    EXPECT_GT(partial, 1000) << "the translucent box shows through";
    EXPECT_EQ(composite.pixel(0, 0) >> 24, 0u);
    EXPECT_EQ(fill.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(key.pixel(0, 0), 0xFF000000u);
}

TEST_F(OperatorPreviewTest, HiddenDriverDoesNotRender)
{
    driver.setVisible(false);
    driver.tick();
    EXPECT_EQ(driver.renders(), 0u);
    driver.setVisible(true);
    driver.tick();
    EXPECT_EQ(driver.renders(), 1u);
}

TEST_F(OperatorPreviewTest, KeptFramesAreReusedOnceNobodyShowsThem)
{
    driver.tick();
    driver.setMode(PreviewMode::fill); // a new picture at each tick
    driver.tick();
    const QImage older = driver.shownFrame();
    // Holding the image keeps this memory allocated, so a different address later means a
    // different buffer and not one freed and handed out again.
    const uchar *mem = older.constBits();
    driver.setMode(PreviewMode::key);
    driver.tick(); // `older` is still held here: a new buffer
    EXPECT_NE(driver.shownFrame().constBits(), mem);
}

TEST(PreviewLoop, ATickWhileOneIsDrawingDrawsNothing)
{
    PreviewLoop loop(QStringLiteral("tavrixel.test"), QSize(8, 4), std::chrono::milliseconds(33));
    QImage inner;
    const QImage first = loop.draw([&](QImage &frame) {
        frame.fill(Qt::red);
        // Called from inside the outer draw, on the same thread: the loop has to refuse at once,
        // as waiting for the outer draw here would never end.
        inner = loop.draw([](QImage &f) { f.fill(Qt::blue); });
    });
    EXPECT_TRUE(inner.isNull()) << "ticks never overlap";
    ASSERT_EQ(first.size(), QSize(8, 4));
    // The shown frame is the outer red one; the refused blue draw left no trace.
    EXPECT_EQ(loop.shownFrame().pixel(0, 0), QColor(Qt::red).rgba());
    EXPECT_FALSE(loop.draw([](QImage &f) { f.fill(Qt::green); }).isNull()) << "the loop is free again";
}

// A page hidden pauses its preview without waiting; a stop after that still
// waits out the tick the pause left drawing, so no frame comes after it.
TEST(PreviewLoop, AStopAfterAPauseWaitsForTheTickStillDrawing)
{
    PreviewLoop loop(QStringLiteral("tavrixel.test"), QSize(8, 4), std::chrono::milliseconds(33));
    std::promise<void> drawing, stopping;
    std::shared_future<void> stopAsked = stopping.get_future().share();
    std::atomic<int> shown{0};
    // The count goes up after draw has returned, so it reaches 1 only if the whole callback ran to
    // its end, not just the drawing.
    loop.start([&] {
        if (!loop.draw([&](QImage &) {
                 // A promise can be fulfilled once; a second set_value would throw, so later ticks
                 // skip this part.
                 if (shown.load() == 0) {
                     drawing.set_value();
                     stopAsked.wait(); // still drawing when the stop comes
                 }
             }).isNull())
            ++shown;
    });
    drawing.get_future().wait();
    // The tick is still blocked on stopAsked here, so a pause that waited for it would hang the
    // test.
    loop.pause();
    // The tick must be released before stop is called: stop waits for the tick, and the tick waits
    // for this promise.
    stopping.set_value();
    loop.stop();
    EXPECT_EQ(shown.load(), 1) << "the tick in flight ended before stop returned";
    EXPECT_FALSE(loop.running());
}

// With nothing on air the picture is the mode's empty one: drawn once, and
// again when the mode changes; graphics leaving are drawn until they are out.
// A picture like the one shown is not shown again.
TEST(PreviewDriverIdle, AnUnchangedEmptyPictureIsDrawnOnce)
{
    ManualClock clock{500};
    Renderer renderer{clock, showLayers()};
    PreviewDriver driver{renderer};
    driver.setMode(PreviewMode::fill);
    driver.tick();
    driver.tick();
    EXPECT_EQ(driver.renders(), 1u);
    driver.setMode(PreviewMode::composite);
    driver.tick();
    driver.tick();
    EXPECT_EQ(driver.renders(), 2u);

    renderer.write([&](GraphicsState &s) {
        s.lowerTitle = "Mariana Albuquerque";
        // The fade starts at 500 and lasts one second: the ticks at 500 and 500.5 make renders 3
        // and 4, and at 501.5 it is over, so the first tick draws the empty picture and the second
        // adds nothing.
        s.lower = Fade{1, 0, clock.now(), 1};
    });
    driver.tick();
    clock.advance(0.5);
    driver.tick();
    EXPECT_EQ(driver.renders(), 4u) << "leaving";
    clock.advance(1);
    driver.tick();
    driver.tick();
    EXPECT_EQ(driver.renders(), 5u) << "out: the empty picture once";
    const QImage last = driver.shownFrame();
    for (int y = 0; y < last.height(); y += 7)
        for (int x = 0; x < last.width(); x += 7)
            ASSERT_EQ(last.pixel(x, y), 0u) << x << "," << y;

    // These states never reach the renderer; a start still one second ahead counts as something to
    // draw, just like one already past.
    GraphicsState goal;
    goal.edit<SportsState>().goalAnimStart = clock.now() - 1;
    EXPECT_FALSE(drawsNothingFrom(goal, clock.now())) << "a goal animation running";
    goal.edit<SportsState>().goalAnimStart = clock.now() + 1;
    EXPECT_FALSE(drawsNothingFrom(goal, clock.now())) << "one to come";
}

// Settled: every layer out, or a lower third, logo or verse at the end of its
// fade; anything that moves with time is not.
TEST(PreviewSettled, OnlyStillLayersAtTheEndOfTheirFades)
{
    // With now at 100, a half-second fade begun at 99 ended at 99.5 and is settled; one begun at
    // 99.8 runs until 100.3 and is not.
    constexpr double now = 100;
    const Fade held{1, 1, 0, 0};
    const struct {
        const char *what;
        std::function<void(GraphicsState &)> set;
        bool settled;
    } cases[] = {
        {"nothing on air", [](GraphicsState &) {}, true},
        {"a lower third held", [&](GraphicsState &s) { s.lower = held; }, true},
        {"a lower third at the end of its fade", [](GraphicsState &s) { s.lower = Fade{0, 1, now - 1, 0.5}; }, true},
        {"a lower third fading in", [](GraphicsState &s) { s.lower = Fade{0, 1, now - 0.2, 0.5}; }, false},
        {"a lower third to come", [](GraphicsState &s) { s.lower = Fade{0, 1, now + 1, 0.5}; }, false},
        {"a lower third leaving", [](GraphicsState &s) { s.lower = Fade{1, 0, now - 0.2, 0.5}; }, false},
        {"a logo and a verse held",
         [&](GraphicsState &s) {
             s.logo = held;
             s.edit<ChurchGraphics>().verse = held;
         },
         true},
        {"a verse fading in", [](GraphicsState &s) { s.edit<ChurchGraphics>().verse = Fade{0, 1, now - 0.2, 0.5}; }, false},
        {"a crawl beside a held lower third",
         [&](GraphicsState &s) {
             s.lower = held;
             s.crawl = held;
         },
         false},
        {"the clock", [&](GraphicsState &s) { s.clock = held; }, false},
        {"the scorebug", [&](GraphicsState &s) { s.edit<SportsState>().scorebug = held; }, false},
        {"a goal animation", [](GraphicsState &s) { s.edit<SportsState>().goalAnimStart = now - 1; }, false},
    };
    for (const auto &c : cases) {
        GraphicsState state;
        c.set(state);
        EXPECT_EQ(settledFrom(state, now), c.settled) << c.what;
    }
}

// A graphic at the end of its fade is drawn once, not at every tick; a change
// of the state or of the mode after a quiet stretch is drawn at the next tick.
TEST_F(OperatorPreviewTest, ASettledGraphicIsDrawnOnceAndAChangeShowsAtTheNextTick)
{
    // Replaces the fixture's held fade by one from 500 to 500.5. Ticks at 500 and 500.25 draw it
    // moving, the one at 500.75 draws its end, and the five after that leave the count at 3.
    renderer.write([&](GraphicsState &s) { s.lower = Fade{0, 1, clock.now(), 0.5}; });
    driver.tick();
    clock.advance(0.25);
    driver.tick();
    EXPECT_EQ(driver.draws(), 2u) << "fading in";
    clock.advance(0.5);
    driver.tick();
    const QImage settled = driver.shownFrame();
    for (int i = 0; i < 5; ++i) {
        clock.advance(1);
        driver.tick();
    }
    EXPECT_EQ(driver.draws(), 3u) << "settled: drawn once";

    renderer.write([](GraphicsState &s) { s.lowerTitle = "Outro Nome"; });
    driver.tick();
    EXPECT_EQ(driver.draws(), 4u);
    EXPECT_NE(driver.shownFrame(), settled) << "the new title is shown";
    driver.setMode(PreviewMode::key);
    driver.tick();
    driver.tick();
    EXPECT_EQ(driver.draws(), 5u) << "a new mode once";
    EXPECT_EQ(driver.renders(), 5u);
}

// A settled picture drawn while its logo was still being decoded is drawn
// again once the picture is ready.
TEST_F(OperatorPreviewTest, ALogoDecodedAfterASettledDrawIsShown)
{
    const QString path = test::freshFolder("preview-settled-logo") + "/logo.png";
    QImage logo(64, 64, QImage::Format_ARGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(path));
    renderer.write([&](GraphicsState &s) {
        // Takes the fixture's lower third off air, so that the logo alone can change the picture.
        s.lower = Fade{};
        s.logoPath = path;
        s.logo = Fade{1, 1, 0, 0};
    });
    driver.tick();
    renderer.waitForDecodes();
    // Still the first tick's picture: finishing the decode does not change the shown frame, the
    // next tick does.
    const QImage absent = driver.shownFrame();
    driver.tick();
    EXPECT_NE(driver.shownFrame(), absent) << "the decoded logo is drawn";
    driver.tick();
    EXPECT_EQ(driver.draws(), 2u);
}

TEST(OperatorPreviewView, RendersOnlyWhileShown)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    // A crawl moving on air: a shown preview has a new picture at every tick.
    renderer.write([&](GraphicsState &s) {
        s.crawlText = "Bem-vindos à nossa transmissão";
        s.crawl = Fade{1, 1, 0, 0};
        // Taken from the renderer's own clock, so that the crawl's start and the time it is drawn
        // at share one scale.
        s.crawlStart = renderer.clock().now();
    });
    PreviewMode mode = PreviewMode::key;
    // The view keeps asking this function for the mode, so the variable it refers to is declared
    // first and outlives the view.
    OperatorPreview view(renderer, [&] { return mode; });
    view.resize(320, 180);
    EXPECT_EQ(view.driver().renders(), 0u);
    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.driver().renders() >= 3; }, 60'000));
    view.hide();
    EXPECT_FALSE(view.driver().running());
    // Read after the hide and compared again a quarter of a second later, so a render made in
    // between would show.
    const quint64 stopped = view.driver().renders();
    QTest::qWait(250);
    EXPECT_EQ(view.driver().renders(), stopped);

    view.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.driver().renders() > stopped; }, 60'000));

    view.showMinimized();
    QApplication::processEvents();
    // Ticked by hand, so the result does not depend on whether the loop runs; the count is read
    // after this first tick, and the second must add nothing to it.
    view.driver().tick();
    const quint64 minimised = view.driver().renders();
    view.driver().tick();
    EXPECT_EQ(view.driver().renders(), minimised);
}

// A new logo is read on the renderer's decoder, never while the preview
// holds the draw lock every output waits for.
TEST_F(OperatorPreviewTest, ANewLogoIsReadInTheBackground)
{
    test::BlockingFile slow(test::freshFolder("preview-logo") + "/logo.png");
    renderer.write([&](GraphicsState &s) {
        s.logoPath = slow.path();
        s.logo = Fade{1, 1, 0, 0};
    });
    // Runs on its own thread, so a tick that blocks on the file ends in a failed check after two
    // minutes instead of hanging here.
    auto tick = std::async(std::launch::async, [&] { driver.tick(); });
    const bool drawn = tick.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
    EXPECT_TRUE(drawn) << "the preview read the file";
    if (drawn) {
        // The file is still held back at this point, so a frame that arrives shows that an output
        // needs neither the file nor a lock kept for it.
        auto output = std::async(std::launch::async, [&] { return renderer.bus().frame(320, 180) != nullptr; });
        ASSERT_EQ(output.wait_for(std::chrono::minutes(2)), std::future_status::ready) << "an output waited";
        EXPECT_TRUE(output.get());
    }
    // Must come before the wait below: a tick blocked on the file would otherwise never finish.
    slow.release();
    tick.wait();
    renderer.waitForDecodes();
    // One tick, one render: the decode finishing does not render by itself.
    EXPECT_EQ(driver.renders(), 1u);
}
