#include <gtest/gtest.h>

#include "audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace tvx;

namespace {

constexpr double kPi = 3.14159265358979323846;

AudioChannel channel(const QString &key, bool stereo = true)
{
    AudioChannel c;
    c.deviceID = key;
    c.stereo = stereo;
    return c;
}

std::vector<float> tone(int n, float amplitude, int start = 0, double hz = 1000)
{
    std::vector<float> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        s[size_t(i)] = amplitude * float(std::sin(2 * kPi * hz * (start + i) / 48000.0));
    return s;
}

float peakOf(const std::vector<float> &s)
{
    float p = 0;
    for (float v : s)
        p = std::max(p, std::fabs(v));
    return p;
}

void configure(AudioMixer &m, const std::vector<AudioChannel> &channels, bool limiter = false)
{
    m.configure(channels, 0.0, false, limiter, -1.0);
}

// Feeds `blocks` 10 ms blocks of a tone and keeps the last pull.
AudioBlock runTone(AudioMixer &m, const QString &key, float amplitude, int blocks, bool stereoSource = true)
{
    AudioBlock last;
    for (int b = 0; b < blocks; ++b) {
        const auto s = tone(480, amplitude, b * 480);
        if (stereoSource)
            m.push(key, {s, s});
        else
            m.push(key, {s});
        last = m.pull(480);
    }
    return last;
}

class FakeMonitor final : public MixerMonitor {
public:
    bool open = true;
    std::vector<float> left, right;
    int pushes = 0;
    bool running() const override { return open; }
    void push(const std::vector<float> &l, const std::vector<float> &r) override
    {
        left = l;
        right = r;
        ++pushes;
    }
};

} // namespace

TEST(AudioMixer, GainPanAndMute)
{
    struct Case {
        const char *what;
        bool stereo;
        double gainDB, pan;
        bool muted;
        float left, right; // output peak for a 0.4 input
    };
    const Case cases[] = {
        {"unity", true, 0, 0, false, 0.4f, 0.4f},
        {"-6 dB halves", true, -6.0206, 0, false, 0.2f, 0.2f},
        {"stereo balance right", true, 0, 0.5, false, 0.2f, 0.4f},
        {"stereo balance hard left", true, 0, -1, false, 0.4f, 0.0f},
        {"mono centre", false, 0, 0, false, 0.4f, 0.4f},
        {"mono hard left", false, 0, -1, false, 0.4f * 1.4142f, 0.0f},
        {"mono hard right", false, 0, 1, false, 0.0f, 0.4f * 1.4142f},
        {"muted", true, 0, 0, true, 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        AudioMixer m;
        AudioChannel ch = channel("src", c.stereo);
        ch.gainDB = c.gainDB;
        ch.pan = c.pan;
        ch.muted = c.muted;
        configure(m, {ch});
        const AudioBlock out = runTone(m, "src", 0.4f, 20);
        EXPECT_NEAR(peakOf(out.left), c.left, 0.004f) << c.what;
        EXPECT_NEAR(peakOf(out.right), c.right, 0.004f) << c.what;
    }
}

TEST(AudioMixer, StereoStripOnOneChannelSourcePlaysItBothSides)
{
    for (qint64 first : {1, 2}) {
        AudioMixer m;
        AudioChannel ch = channel("mic");
        ch.firstChannel = first;
        configure(m, {ch});
        for (int b = 0; b < 10; ++b) {
            std::vector<std::vector<float>> chans{tone(480, 0.1f, b * 480), tone(480, 0.3f, b * 480)};
            if (first == 1)
                chans.resize(1); // a one-channel source
            m.push("mic", chans);
        }
        const AudioBlock out = m.pull(480);
        const float expected = first == 1 ? 0.1f : 0.3f;
        EXPECT_NEAR(peakOf(out.left), expected, 0.003f);
        EXPECT_NEAR(peakOf(out.right), expected, 0.003f);
    }
}

TEST(AudioMixer, PflFeedsOnlyTheHeadphones)
{
    AudioMixer m;
    FakeMonitor phones;
    m.setMonitor(&phones);
    AudioChannel cue = channel("cue");
    cue.muted = true;
    cue.pfl = true;
    AudioChannel prog = channel("prog");
    configure(m, {cue, prog});
    AudioBlock out;
    for (int b = 0; b < 10; ++b) {
        const auto a = tone(480, 0.3f, b * 480, 440);
        const auto p = tone(480, 0.2f, b * 480, 1000);
        m.push("cue", {a, a});
        m.push("prog", {p, p});
        out = m.pull(480);
    }
    EXPECT_NEAR(peakOf(out.left), 0.2f, 0.003f) << "programme: the muted cue adds nothing";
    EXPECT_NEAR(peakOf(phones.left), 0.3f, 0.003f) << "headphones: the cue, pre-fader";
    EXPECT_NE(phones.left, out.left);

    // With PFL off everywhere the headphones get the programme.
    cue.pfl = false;
    configure(m, {cue, prog});
    out = runTone(m, "prog", 0.2f, 1);
    EXPECT_EQ(phones.left, out.left);

    // Without a running output nothing reaches it, PFL or not.
    cue.pfl = true;
    configure(m, {cue, prog});
    phones.open = false;
    const int pushes = phones.pushes;
    runTone(m, "prog", 0.2f, 3);
    EXPECT_EQ(phones.pushes, pushes);
}

TEST(AudioMixer, DelayIsExactlyThatManySamples)
{
    auto impulseAt = [](double delayMs) {
        AudioMixer m;
        AudioChannel ch = channel("src");
        ch.delayMs = delayMs;
        configure(m, {ch});
        std::vector<float> all;
        for (int b = 0; b < 40; ++b) {
            std::vector<float> s(480, 0.0f);
            if (b == 2)
                s[17] = 0.5f;
            m.push("src", {s, s});
            const AudioBlock out = m.pull(480);
            all.insert(all.end(), out.left.begin(), out.left.end());
        }
        return std::find_if(all.begin(), all.end(), [](float v) { return v > 0.25f; }) - all.begin();
    };
    const auto base = impulseAt(0);
    ASSERT_LT(base, 40 * 480);
    EXPECT_EQ(impulseAt(100) - base, 4800);
}

TEST(AudioMixer, DelayAndCeilingLimits)
{
    struct Case { double delayMs; double queued; };
    for (const Case c : {Case{-5, 0}, Case{2000, 1000}, Case{10.5, 10.5}}) {
        AudioMixer m;
        AudioChannel ch = channel("x");
        ch.delayMs = c.delayMs;
        configure(m, {ch});
        EXPECT_DOUBLE_EQ(m.queueMs().value(ch.id), c.queued) << c.delayMs;
    }
}

// One channel with a wild value never silences or poisons the others: the
// programme stays finite and the good channel is heard at its level.
TEST(AudioMixer, AWildChannelCannotTurnTheMixIntoNaN)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { const char *what; double gainDB, pan, delayMs, masterDB; };
    for (const Case c : {Case{"huge gain", 1e9, 0, 0, 0}, Case{"infinite gain", inf, 0, 0, 0},
                         Case{"NaN gain", nan, 0, 0, 0}, Case{"NaN pan", 0, nan, 0, 0},
                         Case{"NaN delay", 0, 0, nan, 0}, Case{"huge master", 0, 0, 0, 1e9}}) {
        AudioMixer m;
        AudioChannel good = channel("bom", false);
        AudioChannel wild = channel("louco");
        wild.gainDB = c.gainDB;
        wild.pan = c.pan;
        wild.delayMs = c.delayMs;
        m.configure({good, wild}, c.masterDB, false, true, -1.0);
        AudioBlock last;
        for (int b = 0; b < 20; ++b) {
            const auto s = tone(480, 0.1f, b * 480);
            m.push("bom", {s});
            m.push("louco", {s, s});
            last = m.pull(480);
        }
        const bool finite = std::all_of(last.left.begin(), last.left.end(), [](float v) { return std::isfinite(v); })
                            && std::all_of(last.right.begin(), last.right.end(), [](float v) { return std::isfinite(v); });
        EXPECT_TRUE(finite) << c.what;
        EXPECT_GT(peakOf(last.left), 0.05f) << c.what << ": the programme still sounds";
        EXPECT_LE(peakOf(last.left), 0.9f) << c.what << ": within the limiter's ceiling";
    }
}

// An infinite sample that reached the mix anyway: the limiter must not make
// it NaN, nor hold the programme down after it.
TEST(AudioMixer, TheLimiterTurnsNoInfinityIntoNaN)
{
    for (const float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()}) {
        AudioMixer m;
        AudioChannel ch = channel("fonte");
        m.configure({ch}, 0.0, false, true, -1.0);
        std::vector<float> programme;
        for (int b = 0; b < 30; ++b) {
            auto s = tone(480, 0.25f, b * 480);
            if (b == 10)
                s[100] = bad;
            m.push("fonte", {s, s});
            const AudioBlock out = m.pull(480);
            programme.insert(programme.end(), out.left.begin(), out.left.end());
        }
        EXPECT_TRUE(std::all_of(programme.begin(), programme.end(), [](float v) { return std::isfinite(v); })) << bad;
        const std::vector<float> after(programme.end() - 4800, programme.end());
        EXPECT_NEAR(peakOf(after), 0.25f, 0.01f) << bad << ": the level is back at once";
    }
}

TEST(AudioMixer, LimiterHoldsTheCeiling)
{
    AudioMixer m;
    AudioChannel ch = channel("loud");
    m.configure({ch}, 0.0, false, true, -1.0);
    float worst = 0;
    for (int b = 0; b < 50; ++b) {
        const auto s = tone(480, 2.0f, b * 480); // +6 dBFS
        m.push("loud", {s, s});
        const AudioBlock out = m.pull(480);
        worst = std::max({worst, peakOf(out.left), peakOf(out.right)});
    }
    const float ceiling = float(std::pow(10.0, -1.0 / 20));
    EXPECT_LE(worst, ceiling + 1e-6f);
    EXPECT_GT(worst, ceiling - 0.01f);
    EXPECT_LT(m.takeMinLimiterGain(), 0.5f);
    EXPECT_LE(m.meters().channels.value(ch.id).l, 1.5f) << "strip meters stop at 1.5";

    // Limiter off: the soft clipper still keeps the output within full scale.
    m.configure({ch}, 0.0, false, false, -1.0);
    for (int b = 0; b < 5; ++b) {
        const auto s = tone(480, 2.0f, b * 480);
        m.push("loud", {s, s});
        EXPECT_LE(peakOf(m.pull(480).left), 1.0f);
    }
    EXPECT_NEAR(AudioMixer::softClip(1.0f), 0.95f, 1e-6f);
    EXPECT_EQ(AudioMixer::softClip(-0.5f), -0.5f);
}

// Drift is followed by reading a strip at most 0.05 % faster or slower than
// it plays, however far its level strays and however long the pull (a late
// tick's): 2 % was heard as a third of a semitone. Inside its band a strip
// plays its samples as they are.
TEST(AudioMixer, DriftCorrectionIsAtMostAHalfPerThousand)
{
    struct Case {
        int level;  // before each pull
        int pull;
        double least, most;  // samples taken per sample played
    };
    const Case cases[] = {{2048, 480, 1, 1},          {2048 + 960, 480, 1, 1},
                          {2048 - 960, 480, 1, 1},    {2048 - 1440, 480, 0.9995, 0.99999},
                          {2048 + 5000, 480, 1.0005, 1.0005}, {2048 + 5000, 4800, 1.0005, 1.0005}};
    for (const Case &c : cases) {
        AudioMixer m;
        AudioChannel ch = channel("s");
        configure(m, {ch});
        // The source's own 10 ms blocks, whatever the pull.
        const auto feed = [&](int n) {
            for (; n > 0; n -= 480) {
                const std::vector<float> block(size_t(std::min(n, 480)), 0.1f);
                m.push("s", {block, block});
            }
        };
        feed(2048 + c.pull);
        m.pull(c.pull);
        const int queued = int(m.queueMs().value(ch.id) * 48);
        if (c.level < queued)
            m.pull(queued - c.level);
        else
            feed(c.level - queued);
        const double before = m.queueMs().value(ch.id) * 48;
        ASSERT_DOUBLE_EQ(before, c.level);
        const int pulls = 200;
        for (int i = 0; i < pulls; ++i) {
            m.pull(c.pull);
            feed(c.pull);
        }
        const double rate = (before - m.queueMs().value(ch.id) * 48 + pulls * c.pull) / (pulls * c.pull);
        EXPECT_GE(rate, c.least - 2e-5) << c.level << ", pulls of " << c.pull;
        EXPECT_LE(rate, c.most + 2e-5) << c.level << ", pulls of " << c.pull;
    }
}

// A source late by more than the strip holds leaves a gap, then hands over
// what it owes at once: that is cut back to the strip's level, and the rest
// plays sample for sample, neither late nor steered.
TEST(AudioMixer, ALateSourceLeavesAGapNotABend)
{
    AudioMixer m;
    AudioChannel ch = channel("tarde");
    configure(m, {ch});
    std::vector<float> ramp(48000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i + 1) * 1e-5f;
    int sent = 0;
    const auto send = [&](int n) {
        const std::vector<float> part(ramp.begin() + sent, ramp.begin() + sent + n);
        m.push("tarde", {part, part});
        sent += n;
    };
    for (int i = 0; i < 20; ++i) {
        send(480);
        m.pull(480);
    }
    for (int i = 0; i < 15; ++i)
        m.pull(480);  // the source is late: the strip runs dry
    for (int i = 0; i < 8; ++i)
        send(1024);   // and catches up, a decoder's block at a time
    std::vector<float> heard;
    for (int i = 0; i < 20; ++i) {
        send(480);
        const AudioBlock out = m.pull(480);
        heard.insert(heard.end(), out.left.begin(), out.left.end());
        EXPECT_LE(m.queueMs().value(ch.id) * 48, 2048 + 480) << "no later than before the gap, pull " << i;
    }
    const auto from = std::find(ramp.begin(), ramp.end(), heard.front());
    ASSERT_NE(from, ramp.end());
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], from[std::ptrdiff_t(i)]) << "sample for sample, at " << i;
}

TEST(AudioMixer, RunawaySourceIsTrimmed)
{
    AudioMixer m;
    AudioChannel ch = channel("s");
    ch.delayMs = 10;
    configure(m, {ch});
    const std::vector<float> block(size_t(2048 + 11649), 0.1f);
    m.push("s", {block, block});
    EXPECT_DOUBLE_EQ(m.queueMs().value(ch.id) * 48, 480 + 2048);
}

// The sources push while the engine is stopped: when it starts, a strip
// keeps only its target and plays on from there unstretched.
TEST(AudioMixer, ABacklogIsDroppedBeforePullsResume)
{
    AudioMixer m;
    AudioChannel full = channel("cheio"), short_ = channel("curto");
    full.delayMs = 10;
    configure(m, {full, short_});
    std::vector<float> ramp(9000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 10000.0f;
    m.push("cheio", {ramp, ramp});
    const std::vector<float> few(1000, 0.1f);
    m.push("curto", {few, few});
    m.dropBacklog();
    EXPECT_DOUBLE_EQ(m.queueMs().value(full.id) * 48, 480 + 2048);
    EXPECT_DOUBLE_EQ(m.queueMs().value(short_.id) * 48, 1000) << "a strip under its target is left alone";
    m.configure({full}, 0.0, false, false, -1.0);
    const AudioBlock block = m.pull(480);
    EXPECT_FLOAT_EQ(block.left.front(), ramp[9000 - 2528]);
    EXPECT_FLOAT_EQ(block.left.back(), ramp[9000 - 2528 + 479]) << "at its own pitch";
}

// A source that posts half a second at a time, as a sound server's
// fixed-latency source does: from its second block on the strip plays every
// sample once, in order and unstretched, with no break at the block edges;
// a single long catch-up block among short ones is trimmed as before.
TEST(AudioMixer, LongBlocksPlayWhole)
{
    AudioMixer m;
    AudioChannel ch = channel("longo");
    configure(m, {ch});
    const int block = 24000;
    int sent = 0;
    std::vector<float> heard;
    for (int pull = 0; pull < 600; ++pull) {
        if (pull % 50 == 0) {
            std::vector<float> ramp(static_cast<size_t>(block));
            for (float &v : ramp)
                v = float(++sent) * 1e-6f;
            m.push("longo", {ramp, ramp});
        }
        const AudioBlock out = m.pull(480);
        if (pull >= 50)
            heard.insert(heard.end(), out.left.begin(), out.left.end());
    }
    // Silence first, while the margin plays, then every sample in turn.
    const auto start = std::find_if(heard.begin(), heard.end(), [](float v) { return v != 0.0f; });
    ASSERT_NE(start, heard.end());
    const float first = *start;
    for (auto it = start; it != heard.end(); ++it)
        ASSERT_NEAR(*it, first + float(it - start) * 1e-6f, 2e-7f) << "at " << (it - heard.begin());

    AudioMixer catchUp;
    configure(catchUp, {ch});
    runTone(catchUp, "longo", 0.3f, 10);
    const std::vector<float> late(14400, 0.1f);
    catchUp.push("longo", {late, late});
    EXPECT_DOUBLE_EQ(catchUp.queueMs().value(ch.id) * 48, 2048);
}

// A source whose clock runs 2 % fast, pushing 1024-sample blocks, against the
// engine pulling 480 every 10 ms for a minute of simulated time.
TEST(AudioMixer, FastSourceStaysBoundedWithoutUnderrun)
{
    AudioMixer m;
    AudioChannel ch = channel("fast");
    configure(m, {ch});
    const std::vector<float> dc(1024, 0.25f);
    double owed = 0;
    bool started = false;
    int silentPulls = 0;
    double maxQueued = 0;
    for (int tick = 0; tick < 6000; ++tick) {
        owed += 480 * 1.02;
        while (owed >= 1024) {
            m.push("fast", {dc, dc});
            owed -= 1024;
        }
        const AudioBlock out = m.pull(480);
        const bool full = std::all_of(out.left.begin(), out.left.end(),
                                      [](float v) { return std::fabs(v - 0.25f) < 1e-4f; });
        started = started || full;
        if (started && !full)
            ++silentPulls;
        maxQueued = std::max(maxQueued, m.queueMs().value(ch.id) * 48);
    }
    EXPECT_TRUE(started);
    EXPECT_EQ(silentPulls, 0);
    EXPECT_LE(maxQueued, 2048 + 9600 + 1024);
}

TEST(AudioMixer, SourceChangeEmptiesAndUnprimes)
{
    AudioMixer m;
    AudioChannel ch = channel("a");
    configure(m, {ch});
    runTone(m, "a", 0.3f, 10);
    ch.deviceID = "b";
    configure(m, {ch});
    EXPECT_EQ(m.queueMs().value(ch.id), 0.0);
    EXPECT_EQ(peakOf(runTone(m, "a", 0.3f, 10).left), 0.0f);
    configure(m, {});
    EXPECT_TRUE(m.queueMs().isEmpty());
    const AudioBlock silence = m.pull(480);
    EXPECT_EQ(silence.left.size(), 480u);
    EXPECT_TRUE(m.pull(0).left.empty());
}

TEST(AudioMixer, ResampleKeepsEnds)
{
    const std::vector<float> s{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const auto up = AudioMixer::resample(s, 10, 19);
    EXPECT_EQ(up.front(), 0.0f);
    EXPECT_NEAR(up.back(), 9.0f, 1e-5f);
    EXPECT_NEAR(up[1], 0.5f, 1e-6f);
    const auto same = AudioMixer::resample(s, 10, 12);
    EXPECT_EQ(same.size(), 12u);
    const auto copy = AudioMixer::resample(s, 1, 3);
    EXPECT_EQ(copy, (std::vector<float>{0, 0, 0}));
}

// A change of gain, mute or balance between two blocks glides over the next
// block: no step in the output is larger than the tone's own largest step.
TEST(AudioMixer, LevelChangesDoNotClick)
{
    struct Case {
        const char *what;
        std::function<void(AudioMixer &, AudioChannel &)> change;
    };
    const Case cases[] = {
        {"gain down 20 dB", [](AudioMixer &m, AudioChannel &ch) { ch.gainDB = -20; m.configure({ch}, 0, false, false, -1); }},
        {"mute", [](AudioMixer &m, AudioChannel &ch) { ch.muted = true; m.configure({ch}, 0, false, false, -1); }},
        {"live gain up 12 dB", [](AudioMixer &m, AudioChannel &ch) { m.setLiveGain(ch.id, 12); }},
        {"balance hard left", [](AudioMixer &m, AudioChannel &ch) { m.setLivePan(ch.id, -1); }},
        {"master mute", [](AudioMixer &m, AudioChannel &ch) { m.configure({ch}, 0, true, false, -1); }},
    };
    const float amplitude = 0.2f;
    const float toneStep = float(amplitude * 4 * 2 * kPi * 1000 / 48000); // at +12 dB
    for (const Case &c : cases) {
        AudioMixer m;
        AudioChannel ch = channel("src");
        ch.muted = false;
        m.configure({ch}, 0, false, false, -1);
        std::vector<float> all;
        for (int b = 0; b < 30; ++b) {
            // The change lands where the tone is at its steepest, mid-block.
            if (b == 15)
                c.change(m, ch);
            const auto s = tone(480, amplitude, b * 480);
            m.push("src", {s, s});
            const AudioBlock out = m.pull(480);
            all.insert(all.end(), out.right.begin(), out.right.end());
        }
        float largest = 0;
        for (size_t i = 1; i < all.size(); ++i)
            largest = std::max(largest, std::fabs(all[i] - all[i - 1]));
        EXPECT_LE(largest, toneStep * 1.01f) << c.what;
        EXPECT_GT(peakOf(all), amplitude * 0.9f) << c.what;
    }

    // A strip that appears muted is silent from its first sample.
    AudioMixer m;
    AudioChannel ch = channel("src");
    ch.muted = true;
    m.configure({ch}, 0, false, false, -1);
    EXPECT_EQ(peakOf(runTone(m, "src", 0.5f, 6).left), 0.0f);
}
