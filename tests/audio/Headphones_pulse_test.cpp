#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "PrivatePulse.h"
#include "audio/AudioOutputDevice.h"
#include "audio/MonitorOutput.h"
#include "audio/AudioMixer.h"
#include "core/SteadyTicker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <mutex>

using namespace tvx;
using namespace tvx::test;

namespace {

// The left side of an interleaved recording from `skip` frames on, as the
// 0.1 s windows that hold no gap: the null sink takes samples in bursts that
// a short queue cannot always cover, and a gap's edges would smear the spectrum.
std::vector<std::vector<float>> steadyWindows(const std::vector<float> &interleaved, size_t skip)
{
    std::vector<std::vector<float>> windows;
    std::vector<float> w;
    size_t zeros = 0;
    for (size_t i = 2 * skip; i + 1 < interleaved.size(); i += 2) {
        const float v = interleaved[i];
        zeros = v == 0.0f ? zeros + 1 : 0;
        if (zeros >= 16) {
            w.clear();
            continue;
        }
        w.push_back(v);
        if (w.size() == 4800) {
            windows.push_back(w);
            w.clear();
        }
    }
    return windows;
}

// The loudest sample `source` gives, recorded until the tone sounds there: an
// output that is still opening on a loaded machine is silent for a moment.
float loudestOnceHeard(PrivatePulse &pulse, const QString &source)
{
    float loudest = 0;
    QElapsedTimer waited;
    waited.start();
    while (loudest <= 0.3f && waited.elapsed() < 120'000)
        for (float v : pulse.record(9600, source))
            loudest = std::max(loudest, v);
    return loudest;
}

// The mean level of a tone over the windows.
double level(const std::vector<std::vector<float>> &windows, double hz)
{
    double sum = 0;
    for (const auto &w : windows)
        sum += toneLevel(w, hz);
    return windows.empty() ? 0 : sum / double(windows.size());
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
    QElapsedTimer listed; // a bound for a hang only
    listed.start();
    while (outputs.empty() && listed.elapsed() < 120'000) {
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
    SteadyTicker tick(QStringLiteral("tavrixel.teste"));
    tick.start(std::chrono::milliseconds(10), std::chrono::milliseconds(10), [&, last = 0LL](long long slot) mutable {
        // Every 10 ms, the frames real time has made due at 48 kHz.
        const int frames = int(std::min(slot - last, 10LL)) * 480;
        last = slot;
        if (frames <= 0)
            return;
        std::lock_guard guard(clock);
        const auto a = sine(1000, 0.3f, frames, 48000, at);
        const auto b = sine(440, 0.3f, frames, 48000, at);
        at += frames;
        mixer.push(QStringLiteral("programa"), {a, a});
        mixer.push(QStringLiteral("microfone"), {b, b});
        mixer.pull(frames);
    });

    // A loaded machine starves the null sink at times: record again until
    // two gap-free stretches are in hand. Only the first recording after a
    // switch holds what came before it.
    auto steadyStretches = [&](int frames, size_t skip) {
        auto windows = steadyWindows(pulse.record(frames), skip);
        for (int again = 0; again < 5 && windows.size() < 2; ++again) {
            const auto more = steadyWindows(pulse.record(frames), 0);
            windows.insert(windows.end(), more.begin(), more.end());
        }
        return windows;
    };

    const auto pfl = steadyStretches(72000, 14400);
    ASSERT_GE(pfl.size(), 2u) << "some stretches without a gap";
    const double cueLevel = level(pfl, 440);
    // Levels only as present: the null sink's bursts leave the queue short at times.
    EXPECT_GT(cueLevel, 0.003) << "the PFL channel is heard, muted or not";
    EXPECT_LE(dB(level(pfl, 1000)), dB(cueLevel) - 40) << "and the master is not";

    cue.pfl = false;
    mixer.configure({master, cue}, 0, false, true, -1);
    // The null sink renders in long blocks: what it still holds from before the switch is skipped.
    const auto programme = steadyStretches(120000, 62400);
    ASSERT_GE(programme.size(), 2u);
    const double masterLevel = level(programme, 1000);
    EXPECT_GT(masterLevel, 0.003);
    EXPECT_LE(dB(level(programme, 440)), dB(masterLevel) - 40) << "the muted channel stays out of the master";
    phones.stop();
    EXPECT_FALSE(phones.running());
}

// The headphones "H" are pulled out while the PFL plays: the system's default
// output "S" (the venue's speakers) never hears it, and once H is back the
// output opens there again.
TEST(HeadphonesOnPulseAudio, PulledHeadphonesNeverReachTheDefaultOutput)
{
    PrivatePulse pulse;
    if (!pulse.start({QStringLiteral("module-null-sink sink_name=H rate=48000")})
        || findProgram(QStringLiteral("pactl")).isEmpty())
        GTEST_SKIP() << "pulseaudio, parec or pactl is not installed";
    ASSERT_TRUE(pulse.pactl({"set-default-sink", "S"}));
    // A loaded machine lists a new sink late: each wait is for the sink itself.
    const auto listed = [](const QString &id) {
        QElapsedTimer waited;
        waited.start();
        while (!AudioOutputs::find(id) && waited.elapsed() < 120'000) {
            QCoreApplication::processEvents();
            QThread::msleep(50);
        }
        return AudioOutputs::find(id).has_value();
    };
    ASSERT_TRUE(listed(QStringLiteral("H")));

    MonitorOutput phones;
    std::mutex clock;
    int at = 0;
    SteadyTicker tick(QStringLiteral("tavrixel.teste"));
    tick.start(std::chrono::milliseconds(10), std::chrono::milliseconds(10), [&, last = 0LL](long long slot) mutable {
        const int frames = int(std::min(slot - last, 10LL)) * 480;
        last = slot;
        if (frames <= 0)
            return;
        std::lock_guard guard(clock);
        const auto a = sine(440, 0.5f, frames, 48000, at);
        at += frames;
        phones.push(a, a);
    });
    ASSERT_FALSE(phones.start(QStringLiteral("H")));
    ASSERT_GT(loudestOnceHeard(pulse, QStringLiteral("H.monitor")), 0.3f) << "the headphones play";

    const QString modules = pulse.pactl({"list", "short", "modules"}).value_or(QString());
    const QRegularExpression line(QStringLiteral("^(\\d+)\\s+module-null-sink\\s+.*sink_name=H"),
                                  QRegularExpression::MultilineOption);
    const QString index = line.match(modules).captured(1);
    ASSERT_FALSE(index.isEmpty()) << modules.toStdString();

    // Recording S from before the pull to well after it: it stays silent.
    QProcess parec;
    parec.start(findProgram(QStringLiteral("parec")),
                {"-d", "S.monitor", "--format=float32le", "--rate=48000", "--channels=2", "--raw", "--latency-msec=20"});
    ASSERT_TRUE(parec.waitForStarted());
    QByteArray bytes;
    const auto read = [&](qsizetype until) {
        QElapsedTimer t;
        t.start();
        while (bytes.size() < until && t.elapsed() < 120'000 && parec.state() == QProcess::Running) {
            parec.waitForReadyRead(100);
            bytes += parec.readAllStandardOutput();
        }
    };
    read(4800 * 8);
    ASSERT_TRUE(pulse.pactl({"unload-module", index}));
    // Until the program learns the device has gone, the server has moved its
    // stream to S and it sounds there; how soon it learns is the machine's
    // pace. From then on nothing may: well after that, S is silent.
    QElapsedTimer waited;
    waited.start();
    while (phones.running() && waited.elapsed() < 120'000 && parec.state() == QProcess::Running) {
        parec.waitForReadyRead(100);
        bytes += parec.readAllStandardOutput();
    }
    ASSERT_FALSE(phones.running()) << "the headphone mix stops";
    const qsizetype known = bytes.size() / 8;
    read((known + 96000) * 8);
    parec.kill();
    parec.waitForFinished();
    ASSERT_GE(bytes.size(), (known + 96000) * 8);
    const auto *s = reinterpret_cast<const float *>(bytes.constData());
    const qsizetype frames = bytes.size() / 8;
    float lastPart = 0;
    for (qsizetype i = frames - 24000; i < frames; ++i)
        lastPart = std::max({lastPart, std::abs(s[2 * i]), std::abs(s[2 * i + 1])});
    EXPECT_LT(lastPart, 0.001f) << "S is silent once the program knows the headphones are gone";

    // Back again: started on H, it plays there.
    ASSERT_TRUE(pulse.pactl({"load-module", "module-null-sink", "sink_name=H", "rate=48000"}));
    ASSERT_TRUE(listed(QStringLiteral("H")));
    ASSERT_FALSE(phones.start(QStringLiteral("H")));
    EXPECT_GT(loudestOnceHeard(pulse, QStringLiteral("H.monitor")), 0.3f) << "the headphones play again";
    tick.stop();
    phones.stop();
}
