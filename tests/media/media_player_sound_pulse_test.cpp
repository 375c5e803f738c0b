// The player has no output of its own: its sound reaches the computer
// through the mixer's media channel and the headphone output, as the
// player's settings tell the operator. On a PulseAudio of the test's own.
#include "MediaFixtures.h"
#include "../audio/AudioTestSupport.h"

#include "controller/AppController.h"
#include "controller/MediaController.h"
#include "controller/StreamController.h"
#include "support/PrivatePulse.h"

#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::test;

TEST(PlayerSound, IsHeardOnTheHeadphoneOutputThroughTheMixer)
{
    PrivatePulse pulse;  // before anything asks Qt Multimedia for devices
    if (!pulse.start() || findProgram("ffmpeg").isEmpty())
        GTEST_SKIP() << "pulseaudio, parec and ffmpeg are needed";
    const QString tone = media::clip("tone440.mp4");
    ASSERT_FALSE(tone.isEmpty());
    QSettings().setValue("control.enabled", false);
    AppController::Services services;
    services.stateFile = freshFolder("player-sound") + "/estado.json";
    services.confirm = [](const QString &, const QString &) { return true; };
    AppController c(services);

    StreamSettings s = c.stream().settings();
    s.monitorDeviceUID = QStringLiteral("S");
    s.destinations.clear();
    c.stream().setSettings(s);
    c.streamController().startStreamPipeline();
    c.mediaController().addMedia({tone}, false);
    ASSERT_TRUE(processEventsUntil([&] { return !c.media().reading() && c.media().settings().playlist.size() == 1; }));
    c.mediaController().playMedia(c.media().settings().playlist[0].id, false);
    ASSERT_TRUE(c.media().nowPlaying()) << c.errorMessage().value_or("").toStdString();

    // Recorded until the tone sounds: an output still opening is silent for a moment.
    double heard = 0, other = 0;
    for (int attempt = 0; attempt < 20 && heard < 0.05; ++attempt) {
        QCoreApplication::processEvents();
        std::vector<float> left;
        const std::vector<float> both = pulse.record(9600);
        for (size_t i = 0; i < both.size(); i += 2)
            left.push_back(both[i]);
        heard = toneLevel(left, 440);
        other = toneLevel(left, 1000);
    }
    EXPECT_GT(heard, 0.05) << "the clip's 440 Hz in the headphone sink";
    EXPECT_LT(other, heard / 10);
    c.shutdown();
}
