// The stream views' small widgets, drawn offscreen and checked by their pixels.
#include "PixelProbe.h"

#include "graphics/Frame.h"
#include "streaming/views/BufferBar.h"
#include "streaming/views/ElapsedString.h"
#include "streaming/views/FrameMonitor.h"
#include "streaming/views/MuteButton.h"
#include "streaming/views/StatusLamp.h"
#include "widgets/Tally.h"
#include "streaming/views/TileButton.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

using namespace tvx;
using namespace tvx::test;

namespace {

TEST(StreamWidgets, LampColourAndBlinkForEveryState)
{
    struct Case {
        StreamHealth state;
        bool blinkOn;
        QColor colour;
        double opacity;
        bool glow;
    };
    const Case cases[] = {
        {StreamHealth::off, true, Tally::off(), 1.0, false},
        {StreamHealth::off, false, Tally::off(), 1.0, false},
        {StreamHealth::ready, false, Tally::ready(), 1.0, true},
        {StreamHealth::live, false, Tally::onAir(), 1.0, true},
        {StreamHealth::warning, true, Tally::warning(), 1.0, true},
        {StreamHealth::warning, false, Tally::warning(), 0.18, false},
        {StreamHealth::failure, true, Tally::onAir(), 1.0, true},
        {StreamHealth::failure, false, Tally::onAir(), 0.18, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(int(k.state) * 10 + k.blinkOn);
        StatusLamp lamp;
        lamp.setState(k.state, k.blinkOn);
        const QImage image = renderOver(lamp);
        const QPoint centre(lamp.width() / 2, lamp.height() / 2);
        EXPECT_TRUE(near(image.pixelColor(centre), over(withOpacity(k.colour, k.opacity))));
        // Just outside the lamp's rim: the glow's colour, or the plain background.
        const QColor rim = image.pixelColor(centre + QPoint(StatusLamp::diameter / 2 + 2, 0));
        if (k.glow)
            EXPECT_FALSE(near(rim, QColor(236, 236, 236), 20));
        else
            EXPECT_TRUE(near(rim, QColor(236, 236, 236), 2));
    }
}

TEST(StreamWidgets, BufferBarFillAndColourByValue)
{
    struct Case {
        double value;
        QColor colour;
        double fraction;
        QString tip;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0, Tally::ready(), 0.04, "Buffer de envio: 0%"},      {0.25, Tally::ready(), 0.25, "Buffer de envio: 25%"},
        {0.374, Tally::warning(), 0.374, "Buffer de envio: 37%"}, {0.5, Tally::warning(), 0.5, "Buffer de envio: 50%"},
        {0.51, Tally::onAir(), 0.51, "Buffer de envio: 51%"},  {1.7, Tally::onAir(), 1.0, "Buffer de envio: 170%"},
        {-0.3, Tally::ready(), 0.04, "Buffer de envio: -30%"}, {nan, Tally::ready(), 1.0, "Buffer de envio: 0%"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.value);
        BufferBar bar;
        bar.resize(200, 6); // wider than in the dock, so the fill's end can be measured
        bar.setValue(k.value);
        EXPECT_EQ(bar.toolTip(), k.tip);
        const QImage image = renderOver(bar);
        int lit = 0;
        for (int x = 0; x < image.width(); ++x)
            lit += near(image.pixelColor(x, 3), k.colour, 8) ? 1 : 0;
        EXPECT_NEAR(lit, k.fraction * 200, 5);
    }
}

TEST(StreamWidgets, TileOnGlowsOffIsFaint)
{
    QFont font;
    font.setPointSizeF(12);
    QWidget host; // a tile always sits in a view; its glow is drawn by the host
    auto &tile = *new TileButton({Tally::ready(), false, 32, font, 8}, &host);
    tile.resize(120, 32);
    host.resize(120, 32);
    EXPECT_EQ(tile.height(), 32);
    const QPoint fill(6, 6); // inside the rounded corner, away from the label
    EXPECT_TRUE(near(renderOver(host).pixelColor(fill), over(withOpacity(Tally::ready(), 0.12))));
    EXPECT_NE(tile.labelColor(), QColor(Qt::white));

    tile.setOn(true);
    // The glow lies under the tile too, so the fill reads a little deeper.
    EXPECT_TRUE(near(renderOver(host).pixelColor(fill), over(withOpacity(Tally::ready(), 0.92)), 14));
    EXPECT_EQ(tile.labelColor(), QColor(Qt::white));

    // A partial fill behind the label; none at the ends of the range.
    tile.setOn(false);
    for (double f : {0.0, 0.5, 1.0}) {
        tile.setUnderlay(f, withOpacity(Tally::onAir(), 0.55));
        const QImage image = renderOver(host);
        const bool filled = !near(image.pixelColor(20, 16), over(withOpacity(Tally::ready(), 0.12)), 10);
        EXPECT_EQ(filled, f == 0.5) << f;
        EXPECT_TRUE(near(image.pixelColor(100, 16), over(withOpacity(Tally::ready(), 0.12)), 10)) << f;
    }
}

TEST(StreamWidgets, MuteKeyRedWhenMuted)
{
    MuteButton mute;
    mute.resize(24, 18);
    int clicks = 0;
    QObject::connect(&mute, &MuteButton::clicked, [&] { ++clicks; });
    EXPECT_TRUE(near(renderOver(mute).pixelColor(3, 9), over(withOpacity(standardGray(), 0.12))));
    mute.setOn(true);
    EXPECT_TRUE(near(renderOver(mute).pixelColor(3, 9), over(withOpacity(Tally::onAir(), 0.92)), 14));
    EXPECT_EQ(mute.tile()->toolTip(), "Mudo");
    QTest::mouseClick(mute.tile(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(mute.isOn()); // the host decides, not the key
}

TEST(StreamWidgets, ElapsedText)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    const std::pair<std::optional<QDateTime>, const char *> cases[] = {
        {std::nullopt, "00:00:00"},
        {now.addMSecs(-3'725'900), "01:02:05"},
        {now.addSecs(30), "00:00:00"},
        {now.addSecs(-100 * 3600), "100:00:00"},
        {now.addMSecs(-999), "00:00:00"},
    };
    for (const auto &[since, text] : cases)
        EXPECT_EQ(elapsedString(since, now), text);
}

// Frames of a flat colour that carries their number, so the picture tells
// which frame is on screen.
std::shared_ptr<const Frame> numbered(int n, int w = 320, int h = 180)
{
    auto frame = std::make_shared<Frame>(w, h);
    frame->image().fill(QColor(n % 256, (n * 7) % 256, 40));
    return frame;
}

struct MonitorTest : ::testing::Test {
    std::atomic<int> reads{0};
    std::shared_ptr<const Frame> h, v;
    double now = 1000;

    void SetUp() override { FrameMonitor::clock = [this] { return now; }; }
    void TearDown() override
    {
        FrameMonitor::clock = [] { return 0.0; };
    }
    FrameSource source()
    {
        return [this](bool vertical) {
            ++reads;
            return vertical ? v : h;
        };
    }
};

TEST_F(MonitorTest, ShowsEachNewFrameOnceAndNothingWhileHidden)
{
    FrameMonitor m(source(), false);
    m.resize(160, 90);
    m.show();
    m.stop(); // the test looks by hand
    m.tick();
    EXPECT_FALSE(m.shownFrame());

    h = numbered(1);
    m.tick();
    EXPECT_EQ(m.shownFrame(), h);
    EXPECT_EQ(m.picture().size(), QSize(160, 90));
    EXPECT_TRUE(near(m.picture().pixelColor(80, 45), QColor(1, 7, 40), 1));

    // The same frame again: nothing is scaled or repainted.
    const QImage before = m.picture();
    m.tick();
    EXPECT_EQ(m.picture().cacheKey(), before.cacheKey());

    // Hidden: every look ends before the engine is asked.
    m.hide();
    const int readsBefore = reads;
    h = numbered(2);
    for (int i = 0; i < 5; ++i)
        m.tick();
    EXPECT_EQ(reads, readsBefore);
    EXPECT_NE(m.shownFrame(), h);
    m.show();
    m.stop(); // showing starts the monitor's own looks again
    m.tick();
    EXPECT_EQ(m.shownFrame(), h);

    // Minimised window: the same.
    m.showMinimized();
    QCoreApplication::processEvents();
    m.stop();
    if (m.isMinimized()) {
        const int r = reads;
        m.tick();
        EXPECT_EQ(reads, r);
        m.showNormal();
        QCoreApplication::processEvents();
        m.stop();
        m.tick();
        EXPECT_GT(reads, r);
    }
}

TEST_F(MonitorTest, VerticalSwitchAndEngineStop)
{
    FrameMonitor m(source(), false);
    m.resize(90, 160);
    m.show();
    m.stop();
    h = numbered(5);
    m.tick();
    // No 9:16 frame yet: the 16:9 picture stays.
    m.setVertical(true);
    m.tick();
    EXPECT_EQ(m.shownFrame(), h);
    v = numbered(6, 90, 160);
    m.tick();
    EXPECT_EQ(m.shownFrame(), v);
    EXPECT_EQ(m.picture().size(), QSize(90, 160));
    // The engine stopped: the last picture stays.
    v.reset();
    m.tick();
    EXPECT_FALSE(m.picture().isNull());
}

TEST_F(MonitorTest, FrozenEngineShowsAgeDimmed)
{
    FrameMonitor m(source(), false);
    m.resize(160, 90);
    m.show();
    m.stop();
    h = numbered(200);
    m.tick();
    const QColor fresh = m.grab().toImage().pixelColor(5, 5);
    EXPECT_EQ(m.staleSeconds(), 0);
    now += 0.9;
    m.tick();
    EXPECT_EQ(m.staleSeconds(), 0);
    now += 2.2;
    m.tick();
    EXPECT_EQ(m.staleSeconds(), 3);
    const QColor stale = m.grab().toImage().pixelColor(5, 5);
    EXPECT_LT(stale.red(), fresh.red() * 0.6);
    // A new frame is live again at once.
    h = numbered(201);
    m.tick();
    EXPECT_EQ(m.staleSeconds(), 0);
}

} // namespace
