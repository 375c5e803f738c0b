// The player has no output of its own: its sound reaches the computer
// through the mixer's media channel and the headphone output, as the
// player's settings tell the operator. On a PulseAudio of the test's own.
#include "MediaFixtures.h"
#include "../audio/AudioTestSupport.h"

#include "controller/AppController.h"
#include "controller/MediaController.h"
#include "controller/StreamController.h"
#include "audio/MonitorOutput.h"
#include "support/PrivatePulse.h"

#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <span>
#include <vector>

using namespace tvx;
using namespace tvx::test;

namespace {

struct PitchWindow {
    double at = 0;  // seconds from the start of the recording given
    double hz = 0;
    bool judged = false;
};

// The pitch of each whole `size` samples of a tone at 48 kHz, from the mean
// length of its periods (rising zero crossings, each placed between two
// samples by a line). A period across a gap or a jump is far from the others
// and left out; a window with fewer than half its periods is not judged.
std::vector<PitchWindow> pitchWindows(const std::vector<float> &s, size_t size)
{
    std::vector<PitchWindow> windows;
    for (size_t from = 0; from + size <= s.size(); from += size) {
        std::vector<double> lengths;
        double previous = -1;
        for (size_t i = from + 1; i < from + size; ++i) {
            if (s[i - 1] < 0 && s[i] >= 0) {
                const double at = double(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
                if (previous >= 0)
                    lengths.push_back(at - previous);
                previous = at;
            }
        }
        PitchWindow w;
        w.at = double(from) / 48000;
        if (!lengths.empty()) {
            std::vector<double> sorted = lengths;
            std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
            const double median = sorted[sorted.size() / 2];
            double sum = 0;
            int kept = 0;
            for (double l : lengths)
                if (std::fabs(l / median - 1) < 0.05) {
                    sum += l;
                    ++kept;
                }
            w.judged = kept > 0 && double(kept) * median > 0.5 * double(size);
            w.hz = kept > 0 ? 48000 * kept / sum : 0;
        }
        windows.push_back(w);
    }
    return windows;
}

} // namespace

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
    // The headphone stream reaches the server before the clip starts: what
    // the mixer queues while the device opens is only delay, and is cut.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto inputs = pulse.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
        return inputs && !inputs->isEmpty();
    })) << "the headphone output on the sink";

    // The whole clip in one recording: the player starts once the sink is
    // being recorded and the headphone output has taken its first block
    // (what the mixer queued before that is only delay, and is cut), and the
    // recording ends on half a second of silence after the player's end, so
    // the output's queue is heard out too.
    const auto loud = [](float v) { return std::fabs(v) > 0.05f; };
    bool played = false;
    std::vector<float> left;
    {
        const std::vector<float> both =
            pulse.record(48000 * 45, QStringLiteral("S.monitor"), [&](std::span<const float> sofar) {
                QCoreApplication::processEvents();
                if (!played) {
                    if (!c.monitorOutput().pulled())
                        return true;
                    played = true;
                    c.mediaController().playMedia(c.media().settings().playlist[0].id, false);
                    return c.media().nowPlaying().has_value();
                }
                const size_t tail = 2 * 24000;
                if (c.media().nowPlaying() || sofar.size() < tail)
                    return true;
                return std::any_of(sofar.end() - std::ptrdiff_t(tail), sofar.end(), loud);
            });
        for (size_t i = 0; i < both.size(); i += 2)
            left.push_back(both[i]);
    }
    ASSERT_TRUE(played) << "the sink recorded while the headphone output played";
    ASSERT_FALSE(c.media().nowPlaying()) << "the player at the clip's end within the recording; "
                                         << c.errorMessage().value_or("").toStdString();
    const auto first = std::find_if(left.begin(), left.end(), loud);
    ASSERT_NE(first, left.end()) << "the clip's tone in the headphone sink";
    const auto last = std::find_if(left.rbegin(), left.rend(), loud).base();
    const std::vector<float> heard(first, last);
    EXPECT_GT(heard.size(), size_t(30 * 48000)) << "the whole clip is heard";
    const std::vector<float> start(heard.begin(), heard.begin() + std::min<size_t>(heard.size(), 48000));
    EXPECT_LT(toneLevel(start, 1000), toneLevel(start, 440) / 10);

    // Its pitch, every half second from the first: held to 0.2 %, also while
    // the output's queue first fills and on a loaded machine, where a late
    // thread may leave a gap but must not bend the pitch.
    const std::vector<PitchWindow> windows = pitchWindows(heard, 24000);
    std::vector<double> pitches;
    for (const PitchWindow &w : windows) {
        if (!w.judged)
            continue;
        pitches.push_back(w.hz);
        EXPECT_NEAR(w.hz, 440, 0.88) << "the half second from " << w.at << " s";
    }
    EXPECT_GE(pitches.size(), windows.size() * 4 / 5) << "half seconds that are mostly gap";
    if (!pitches.empty()) {
        std::vector<double> sorted = pitches;
        std::sort(sorted.begin(), sorted.end());
        std::cout << "[ figures  ] " << pitches.size() << " of " << windows.size() << " half seconds: median "
                  << sorted[sorted.size() / 2] << " Hz, lowest " << sorted.front() << " Hz, highest " << sorted.back()
                  << " Hz, first " << pitches.front() << " Hz\n";
    }
    c.shutdown();
}
