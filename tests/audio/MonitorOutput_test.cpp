#include <gtest/gtest.h>

#include "audio/MonitorOutput.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace tvx;

namespace {

// Stands for the device: opens any id but "gone", and lets the test pull.
class FakeSink final : public HeadphoneSink {
public:
    Render render;
    std::function<void()> gone;
    int opens = 0;
    std::optional<QString> open(const QString &id, Render r, std::function<void()> onGone) override
    {
        if (id == QStringLiteral("gone"))
            return QStringLiteral("Saída de fones não encontrada.");
        ++opens;
        render = std::move(r);
        gone = std::move(onGone);
        return std::nullopt;
    }
    void close() override { render = nullptr; }
};

struct Phones {
    ManualClock clock{0};
    FakeSink *sink = new FakeSink;
    MonitorOutput out{std::unique_ptr<HeadphoneSink>(sink), clock};

    Phones() { out.start(QStringLiteral("fones")); }
    void push(int n, float value = 0.5f)
    {
        out.push(std::vector<float>(size_t(n), value), std::vector<float>(size_t(n), value));
    }
    std::vector<float> render(int n)
    {
        std::vector<float> l(size_t(n), -1.0f), r(size_t(n), -1.0f);
        out.render(n, l.data(), r.data());
        return l;
    }
};

} // namespace

TEST(MonitorOutput, StartStopAndMissingDevice)
{
    auto *sink = new FakeSink;
    MonitorOutput out{std::unique_ptr<HeadphoneSink>(sink)};
    out.push({0.5f}, {0.5f});
    EXPECT_EQ(out.queued(), 0) << "nothing is queued while stopped";

    EXPECT_EQ(out.start(QStringLiteral("gone")), QStringLiteral("Saída de fones não encontrada."));
    EXPECT_FALSE(out.running());
    EXPECT_FALSE(out.deviceID());

    EXPECT_FALSE(out.start(QStringLiteral("fones")));
    EXPECT_TRUE(out.running());
    EXPECT_EQ(out.deviceID(), QStringLiteral("fones"));
    out.push(std::vector<float>(1500, 0.1f), std::vector<float>(1500, 0.1f));
    EXPECT_TRUE(out.primed());

    // The device goes away: the mix stops feeding it, the choice stays for the owner to reopen.
    sink->gone();
    EXPECT_FALSE(out.running());
    EXPECT_EQ(out.deviceID(), QStringLiteral("fones"));
    const int before = out.queued();
    out.push(std::vector<float>(480, 0.1f), std::vector<float>(480, 0.1f));
    EXPECT_EQ(out.queued(), before) << "nothing more is queued for a gone device";
    EXPECT_FALSE(out.start(QStringLiteral("fones")));
    EXPECT_TRUE(out.running()) << "reopened when it is back";

    EXPECT_FALSE(out.start(std::nullopt)) << "no device: stops, no message";
    EXPECT_FALSE(out.running());
    EXPECT_EQ(out.queued(), 0);
    EXPECT_FALSE(out.primed());
    EXPECT_FALSE(sink->render);
}

// The real system outputs: an id that no system has is named as missing.
TEST(MonitorOutput, UnknownSystemDeviceIsNotFound)
{
    MonitorOutput out;
    EXPECT_EQ(out.start(QStringLiteral("tavrixel-nenhum-dispositivo")), QStringLiteral("Saída de fones não encontrada."));
    EXPECT_FALSE(out.running());
}

TEST(MonitorOutput, PrimingUnderrunAndOverflow)
{
    Phones p;
    p.push(1199);
    auto block = p.render(512);
    EXPECT_EQ(block.front(), 0.0f) << "silent until 1200 are queued";
    EXPECT_EQ(p.out.queued(), 1199);

    p.push(1);
    p.render(512);
    p.render(388); // 300 left
    ASSERT_EQ(p.out.queued(), 300);
    block = p.render(512);
    EXPECT_FLOAT_EQ(block[299], 0.5f);
    EXPECT_EQ(block[300], 0.0f);
    EXPECT_EQ(block[511], 0.0f);
    EXPECT_EQ(p.out.queued(), 0);
    EXPECT_FALSE(p.out.primed());
    EXPECT_EQ(p.out.underruns(), 1);

    p.push(5000);
    EXPECT_EQ(p.out.queued(), 5000);
    p.push(1001);
    EXPECT_EQ(p.out.queued(), 1200) << "past 6000 the newest 1200 are kept";
}

// The mixer feeds the output from the moment it starts, but the device may
// take a while to ask: that backlog would otherwise be steered away at 2 %,
// the first seconds played sharp.
TEST(MonitorOutput, WhatQueuedBeforeTheFirstPullIsCutToThePrime)
{
    Phones p;
    std::vector<float> ramp(4000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i);
    p.out.push(ramp, ramp);
    const auto first = p.render(360);
    EXPECT_EQ(first.front(), 2800.0f) << "the newest 1200 play";
    EXPECT_EQ(first.back(), 3159.0f) << "at their own pitch";
    EXPECT_EQ(p.out.queued(), 840);

    p.push(3000);
    p.render(360);
    EXPECT_GT(p.out.queued(), 3000) << "later pulls are steered, not cut";

    p.out.start(QStringLiteral("fones"));
    p.out.push(ramp, ramp);
    EXPECT_EQ(p.render(360).front(), 2800.0f) << "again after a restart";

    // The mixer stops (the programme's engine stopped) and comes back with
    // one long block, as its first pull after a start is.
    p.render(6000);
    ASSERT_FALSE(p.out.primed());
    p.out.push(ramp, ramp);
    EXPECT_EQ(p.render(360).front(), 2800.0f) << "again after the queue ran dry";
}

TEST(MonitorOutput, VolumeGlidesOverOneBlock)
{
    Phones p;
    p.push(4000, 1.0f);
    p.render(512);
    p.out.setVolume(0.5);
    const auto block = p.render(512);
    EXPECT_FLOAT_EQ(block[0], 1.0f - 0.5f / 512);
    EXPECT_FLOAT_EQ(block[255], 1.0f - 0.5f * 256 / 512);
    EXPECT_FLOAT_EQ(block[511], 0.5f);
    EXPECT_FLOAT_EQ(p.render(512)[0], 0.5f);
}

// However far the queue strays short of its cut, and however long the
// device's pull (a late thread's), it is read at most 0.05 % faster or
// slower than it plays: 2 % was heard as a third of a semitone. Steered
// back, it stops at its band rather than swing past it.
TEST(MonitorOutput, SteeringIsAtMostAHalfPerThousand)
{
    struct Case {
        int level;
        int pull;
        double least, most;  // samples taken per sample played
    };
    const Case cases[] = {{1200, 240, 1, 1},
                          {1560, 240, 1.0005, 1.0005},
                          {1560, 2400, 1.0005, 1.0005},
                          {900, 240, 0.9995, 0.9995}};
    for (const Case &c : cases) {
        Phones p;
        p.push(1200);
        p.render(240);
        if (c.level < 960)
            p.render(960 - c.level);
        else
            p.push(c.level - 960);
        const auto run = [&](int pulls) {
            for (int i = 0; i < pulls; ++i) {
                p.clock.advance(c.pull / 48000.0);
                p.push(c.pull);
                p.render(c.pull);
            }
        };
        run(40);  // the averaged level settles
        const int before = p.out.queued();
        const int pulls = 96000 / c.pull;
        run(pulls);
        const double rate = double(before - p.out.queued() + pulls * c.pull) / (pulls * c.pull);
        EXPECT_GE(rate, c.least - 2e-5) << c.level << ", pulls of " << c.pull;
        EXPECT_LE(rate, c.most + 2e-5) << c.level << ", pulls of " << c.pull;
        EXPECT_EQ(p.out.underruns(), 0);
    }

    Phones p;
    p.push(1200);
    p.render(240);
    p.push(1600 - 960);
    int lowest = 1600;
    for (int i = 0; i < 40000; ++i) {
        p.clock.advance(0.005);
        p.push(240);
        p.render(240);
        lowest = std::min(lowest, p.out.queued());
    }
    EXPECT_LE(p.out.queued(), MonitorOutput::kPrime + MonitorOutput::kBand + 24) << "back in its band";
    EXPECT_GE(lowest, MonitorOutput::kPrime + MonitorOutput::kBand - 1) << "and no further";
}

// The device ran late and played silence meanwhile: what the mixer queued
// then stays in the queue as delay. It is cut once the average shows it,
// not steered away sharp; the rest plays sample for sample.
TEST(MonitorOutput, ABacklogALateDeviceLeftIsCutNotSteered)
{
    Phones p;
    float next = 1;
    const auto pushRamp = [&](int n) {
        std::vector<float> ramp(static_cast<size_t>(n));
        for (float &v : ramp)
            v = next++;
        p.out.push(ramp, ramp);
    };
    pushRamp(1200);
    std::vector<float> heard = p.render(240);
    pushRamp(2400);  // 50 ms of the mixer's blocks the device did not take
    for (int i = 0; i < 100; ++i) {
        p.clock.advance(0.005);
        pushRamp(240);
        const std::vector<float> block = p.render(240);
        heard.insert(heard.end(), block.begin(), block.end());
    }
    EXPECT_LE(p.out.queued(), MonitorOutput::kPrime + 240);
    int jumps = 0;
    for (size_t i = 1; i < heard.size(); ++i) {
        const float step = heard[i] - heard[i - 1];
        if (step > 2)
            ++jumps;
        else
            ASSERT_NEAR(step, 1.0f, 0.005f) << "no bend but a rounding, at " << i;
    }
    EXPECT_EQ(jumps, 1);
    EXPECT_EQ(heard.back() - heard[heard.size() - 2000], 1999.0f) << "and since, every sample as it is";
    EXPECT_EQ(p.out.underruns(), 0);
}

// Ten minutes of the mixer's 10 ms blocks against a device 0.04 % slower (and
// one faster), in simulated time: the queue, averaged over every 100 ms,
// holds 1200 ± 480 and never runs dry. (A sound card's crystal keeps within
// 0.01 %.)
TEST(MonitorOutput, DriftStaysInsideTheQueue)
{
    struct Case {
        const char *what;
        double deviceRate;
        int chunk;
        double minutes;
    };
    for (const Case c : {Case{"slower, 512-frame pulls", 48000 * 0.9996, 512, 10},
                         Case{"faster, 480-frame pulls", 48000 * 1.0004, 480, 3},
                         Case{"slower, 256-frame pulls", 48000 * 0.9996, 256, 3}}) {
        Phones p;
        const std::vector<float> block(480, 0.25f);
        std::vector<float> l(size_t(c.chunk)), r(size_t(c.chunk));
        const double pullPeriod = c.chunk / c.deviceRate;
        double nextBlock = 0, nextPull = 0.005;
        double area = 0, last = 0, windowStart = 1.0; // the first second is the start-up
        double lowest = 1e9, highest = 0;
        while (nextBlock < c.minutes * 60) {
            const double t = std::min(nextBlock, nextPull);
            if (t >= windowStart)
                area += p.out.queued() * (t - std::max(last, windowStart));
            last = t;
            if (t - windowStart >= 0.1) {
                const double mean = area / (t - windowStart);
                lowest = std::min(lowest, mean);
                highest = std::max(highest, mean);
                area = 0;
                windowStart = t;
            }
            p.clock.set(t);
            if (nextBlock <= nextPull) {
                p.out.push(block, block);
                nextBlock += 0.010;
            } else {
                p.out.render(c.chunk, l.data(), r.data());
                nextPull += pullPeriod;
            }
        }
        EXPECT_GE(lowest, 1200 - 480) << c.what;
        EXPECT_LE(highest, 1200 + 480) << c.what;
        EXPECT_EQ(p.out.underruns(), 0) << c.what;
        EXPECT_FLOAT_EQ(l.back(), 0.25f) << c.what << ": still playing at the end";
    }
}
