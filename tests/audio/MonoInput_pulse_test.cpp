// A mono PulseAudio source added as a channel, as the operator adds it. The
// server's sine source has a fixed latency of two seconds: it posts two
// seconds of sound at once, so its strip must hold whole blocks to sound
// without a break.

#include "PrivatePulse.h"
#include "controller/AppController.h"
#include "controller/AudioController.h"
#include "controller/StreamController.h"
#include "core/ControllerFixture.h"
#include "streaming/StreamEngine.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>

using namespace tvx;
using namespace tvx::test;

TEST(MonoInputOnPulseAudio, ChannelMeterHoldsTheSourceLevel)
{
    PrivatePulse pulse;
    if (!pulse.start({QStringLiteral("module-sine-source source_name=Seno rate=48000 frequency=440")}))
        GTEST_SKIP() << "pulseaudio or parec is not installed";
    ControllerFixture f;
    AppController &c = f.start();
    const QString input = QStringLiteral("Seno");
    const auto listed = [&] {
        const auto &inputs = c.stream().audioDevices();
        return std::find_if(inputs.begin(), inputs.end(), [&](const auto &d) { return d.id == input; });
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            c.streamController().refreshCaptureDevices();
            return listed() != c.stream().audioDevices().end();
        },
        10000));
    EXPECT_EQ(listed()->channels, 1);
    c.streamController().startStreamPipeline();
    c.audioController().addAudioChannel(*listed());
    const QUuid id = c.stream().settings().channels.back().id;

    // The sine peaks at 0.5. The meter falls by 0.85 every 10 ms when the
    // strip goes quiet, so a reading below 0.3 is a break in the sound: the
    // level must hold through two of the source's blocks.
    const AudioMixer &mixer = c.streamController().engine().mixer();
    QElapsedTimer held;
    float lowest = 1;
    const bool steady = processEventsUntil(
        [&] {
            const MeterLevel level = mixer.meters().channels.value(id);
            if (std::min(level.l, level.r) >= 0.3f) {
                if (!held.isValid())
                    held.start();
                return held.elapsed() > 4500;
            }
            if (held.isValid())
                lowest = std::min({lowest, level.l, level.r});
            held.invalidate();
            return false;
        },
        120'000);
    EXPECT_TRUE(steady) << "the level never held; lowest after it first showed: " << lowest;
    const MeterLevel level = mixer.meters().channels.value(id);
    EXPECT_NEAR(level.l, 0.5f, 0.02f);
    EXPECT_NEAR(level.r, 0.5f, 0.02f);
    c.streamController().stopStreamPipeline();
}
