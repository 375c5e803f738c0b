#include <gtest/gtest.h>

#include "audio/MonitorOutput.h"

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

// Ten minutes of the mixer's 10 ms blocks against a device 0.1 % slower (and
// one faster), in simulated time: the queue, averaged over every 100 ms,
// holds 1200 ± 480 and never runs dry.
TEST(MonitorOutput, DriftStaysInsideTheQueue)
{
    struct Case {
        const char *what;
        double deviceRate;
        int chunk;
        double minutes;
    };
    for (const Case c : {Case{"slower, 512-frame pulls", 48000 * 0.999, 512, 10},
                         Case{"faster, 480-frame pulls", 48000 * 1.001, 480, 3},
                         Case{"slower, 256-frame pulls", 48000 * 0.999, 256, 3}}) {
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
