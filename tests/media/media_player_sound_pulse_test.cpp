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
#include <QElapsedTimer>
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

    // Recorded until the tone sounds: an output still opening is silent for a
    // moment. Within 2 % of 440 Hz, as the headphones may steer their queue.
    double heard = 0, other = 0;
    QElapsedTimer waited;
    waited.start();
    while (heard < 0.05 && waited.elapsed() < 30000) {
        QCoreApplication::processEvents();
        std::vector<float> left;
        const std::vector<float> both = pulse.record(9600);
        for (size_t i = 0; i < both.size(); i += 2)
            left.push_back(both[i]);
        heard = 0;
        for (int hz = 430; hz <= 450; hz += 2)
            heard = std::max(heard, toneLevel(left, hz));
        other = toneLevel(left, 1000);
    }
    EXPECT_GT(heard, 0.05) << "the clip's 440 Hz in the headphone sink";
    EXPECT_LT(other, heard / 10);
    c.shutdown();
}
