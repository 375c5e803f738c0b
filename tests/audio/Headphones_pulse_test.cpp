#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "PrivatePulse.h"
#include "audio/AudioOutputDevice.h"
#include "audio/MonitorOutput.h"
#include "audio/SteadyPull.h"
#include "streaming/AudioMixer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <mutex>

using namespace tvx;
using namespace tvx::test;

namespace {

// The left side of an interleaved recording, from `skip` frames on.
std::vector<float> steadyLeft(const std::vector<float> &interleaved, size_t skip)
{
    std::vector<float> left;
    for (size_t i = 2 * skip; i + 1 < interleaved.size(); i += 2)
        left.push_back(interleaved[i]);
    return left;
}

} // namespace

// The mixer's headphone feed on a real (null) PulseAudio sink: PFL on a
// 440 Hz channel replaces the 1 kHz master; PFL off gives the master back.
TEST(HeadphonesOnPulseAudio, PflReplacesTheMasterInTheSink)
{
    PrivatePulse pulse;
    if (!pulse.start())
        GTEST_SKIP() << "pulseaudio or parec is not installed";

    std::vector<AudioOutputDevice> outputs;
    for (int i = 0; i < 50 && outputs.empty(); ++i) {
        outputs = AudioOutputs::list();
        QCoreApplication::processEvents();
        QThread::msleep(100);
    }
    const auto sink = std::find_if(outputs.begin(), outputs.end(), [](const auto &d) { return d.id == QStringLiteral("S"); });
    ASSERT_NE(sink, outputs.end()) << "the null sink is listed as an output";

    AudioMixer mixer;
    MonitorOutput phones;
    mixer.setMonitor(&phones);
    AudioChannel master, cue;
    master.deviceID = QStringLiteral("programa");
    cue.deviceID = QStringLiteral("microfone");
    cue.muted = true;
    cue.pfl = true;
    mixer.configure({master, cue}, 0, false, true, -1);
    ASSERT_FALSE(phones.start(sink->id));
    EXPECT_EQ(phones.deviceID(), sink->id);

    // The engine's audio tick, on real time.
    std::mutex clock;
    int at = 0;
    SteadyPull tick(QStringLiteral("tavrixel.teste"), [&](int frames) {
        std::lock_guard guard(clock);
        const auto a = sine(1000, 0.3f, frames, 48000, at);
        const auto b = sine(440, 0.3f, frames, 48000, at);
        at += frames;
        mixer.push(QStringLiteral("programa"), {a, a});
        mixer.push(QStringLiteral("microfone"), {b, b});
        mixer.pull(frames);
    });

    const auto pfl = steadyLeft(pulse.record(72000), 14400);
    ASSERT_GT(pfl.size(), 24000u);
    const double cueLevel = toneLevel(pfl, 440);
    // The null sink's bursty clock leaves gaps, which lower the average level.
    EXPECT_GT(cueLevel, 0.01) << "the PFL channel is heard, muted or not";
    EXPECT_LE(dB(toneLevel(pfl, 1000)), dB(cueLevel) - 40) << "and the master is not";

    cue.pfl = false;
    mixer.configure({master, cue}, 0, false, true, -1);
    // The null sink renders in long blocks: what it still holds from before the switch is skipped.
    const auto programme = steadyLeft(pulse.record(120000), 62400);
    ASSERT_GT(programme.size(), 24000u);
    const double masterLevel = toneLevel(programme, 1000);
    EXPECT_GT(masterLevel, 0.01);
    EXPECT_LE(dB(toneLevel(programme, 440)), dB(masterLevel) - 40) << "the muted channel stays out of the master";
    phones.stop();
    EXPECT_FALSE(phones.running());
}
