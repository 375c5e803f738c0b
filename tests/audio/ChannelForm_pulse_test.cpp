// The channel form on a real six-channel PulseAudio input: the first-channel
// control counts the device's channels, from the sound server before any
// sound, then from the capture hub once the input is open.

#include "PrivatePulse.h"
#include "audio/views/ChannelInputForm.h"
#include "controller/AppController.h"
#include "controller/StreamController.h"
#include "core/ControllerFixture.h"
#include "devices/CaptureHub.h"
#include "streaming/StreamEngine.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProcess>
#include <QSpinBox>
#include <QTest>

#include <algorithm>

using namespace tvx;
using namespace tvx::test;

// Runs a private sound server with a null source of six channels, and stores one audio channel
// bound to that source in the stream settings. A form built for that channel is read twice: before
// the pipeline starts, and again once the capture hub reports channels. Both readings must give
// the same title, though the count behind it comes from different places.
TEST(ChannelFormOnPulseAudio, StepperCountsTheChannelsOfTheOpenInput)
{
    PrivatePulse pulse;
    if (!pulse.start())
        GTEST_SKIP() << "pulseaudio or parec is not installed";
    ASSERT_EQ(QProcess::execute(findProgram(QStringLiteral("pactl")),
                                {QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                                 QStringLiteral("source_name=Seis"), QStringLiteral("channels=6"),
                                 QStringLiteral("channel_map=front-left,front-right,front-center,lfe,rear-left,rear-right")}),
              0);
    ControllerFixture f;
    AppController &c = f.start();
    const QString input = QStringLiteral("Seis");
    // The predicate runs again on each poll, so the device list is refreshed until the new source
    // appears or 10 s pass.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            c.streamController().refreshCaptureDevices();
            const auto &inputs = c.stream().audioDevices();
            return std::any_of(inputs.begin(), inputs.end(), [&](const auto &d) { return d.id == input; });
        },
        10000))
        << "the six-channel source is listed";
    StreamSettings s = c.stream().settings();
    AudioChannel ch;
    ch.name = QStringLiteral("Mesa");
    ch.deviceID = input;
    // The list is replaced whole, and the copy keeps ch.id, by which the form is given its channel
    // below.
    s.channels = {ch};
    c.stream().setSettings(s);

    ChannelInputForm form(c.audioController(), ch.id, true);
    EXPECT_EQ(form.stepperTitle()->text(), QStringLiteral("Canal inicial: 1 de 6")) << "before any sound";

    c.streamController().startStreamPipeline();
    // A count above zero is the sign that the input is open; until then the second reading would
    // prove nothing new.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.streamController().engine().hub().channelCount(input) > 0; }, 120'000))
        << c.stream().message().toStdString();
    form.refresh();
    EXPECT_EQ(form.stepperTitle()->text(), QStringLiteral("Canal inicial: 1 de 6"));
    // The stepper's range stays at 64 with a six-channel device: only the title follows the
    // device's count.
    EXPECT_EQ(form.stepper()->maximum(), 64);
    c.streamController().stopStreamPipeline();
}
