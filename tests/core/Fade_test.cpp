/*
 * Checks the value of a fade over time and how go() turns a running fade towards a new target.
 * Times are passed in as plain numbers, so nothing here waits for a clock.
 */
#include <gtest/gtest.h>

#include "core/Fade.h"

#include <cmath>
#include <limits>

using tvx::Fade;

namespace {

struct Sample {
    double time;
    double value;
};

} // namespace

TEST(Fade, EasesInAndOutAtTheSampleTimes)
{
    const Fade fade{0, 1, 10.0, 0.5};
    // The curve is quadratic at both ends: at 10.1 a fifth of the 0.5 s has passed and 2 × 0.2²
    // gives 0.08; at 10.4 it mirrors to 0.92.
    const Sample samples[] = {{9.9, 0},    {10.0, 0}, {10.1, 0.08}, {10.25, 0.5},
                              {10.4, 0.92}, {10.5, 1}, {20, 1}};
    for (const auto &s : samples)
        EXPECT_NEAR(fade.value(s.time), s.value, 1e-9) << "at " << s.time;
}

TEST(Fade, ZeroOrInvalidLengthIsTheTargetAtEveryTime)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double length : {0.0, -1.0, nan}) {
        const Fade fade{0.2, 0.7, 10.0, length};
        for (double t : {0.0, 9.9, 10.0, 50.0})
            EXPECT_DOUBLE_EQ(fade.value(t), 0.7) << "length " << length << " at " << t;
    }
    const Fade idle;
    for (double t : {-5.0, 0.0, 1e9})
        EXPECT_DOUBLE_EQ(idle.value(t), 0);
}

TEST(Fade, ReversalContinuesFromWhereTheLayerIs)
{
    Fade fade{0, 1, 10.0, 0.5};
    // Halfway the value is 0.5, which becomes the new start, so the layer doesn't jump.
    fade.go(0, 10.25, 0.5);
    EXPECT_DOUBLE_EQ(fade.from, 0.5);
    EXPECT_DOUBLE_EQ(fade.to, 0);
    EXPECT_DOUBLE_EQ(fade.start, 10.25);
    EXPECT_DOUBLE_EQ(fade.duration, 0.5);
    EXPECT_DOUBLE_EQ(fade.value(10.25), 0.5);
    EXPECT_DOUBLE_EQ(fade.value(10.75), 0);

    // Towards the value it already has: held for the new length.
    Fade held{0, 1, 0, 0};
    held.go(1, 3, 2);
    EXPECT_DOUBLE_EQ(held.value(4), 1);
}

TEST(Fade, NegativeLengthShowsTheTargetAtOnce)
{
    Fade fade{0, 1, 10.0, 0.5};
    // The negative length is stored as 0.
    fade.go(1, 10.1, -2);
    EXPECT_DOUBLE_EQ(fade.duration, 0);
    EXPECT_NEAR(fade.from, 0.08, 1e-9);
    EXPECT_DOUBLE_EQ(fade.value(10.1), 1);
}

TEST(Fade, ShownOnlyAboveTheThreshold)
{
    // The limit of 0.001 itself still counts as hidden.
    EXPECT_FALSE((Fade{0, 0.001, 0, 0}.shown(1)));
    EXPECT_TRUE((Fade{0, 0.0011, 0, 0}.shown(1)));
    EXPECT_FALSE(Fade{}.shown(1));
}
