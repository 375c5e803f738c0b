// The adaptive-bitrate decision, tick by tick on a hand-made clock.

#include "streaming/BitrateState.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tvx;

namespace {

struct Ticks {
    std::vector<std::pair<double, int>> changes; // time, new rate
};

// One tick a second from t = 100 with the fills given (the last repeats);
// each returned rate is applied as the engine does.
Ticks ticks(BitrateState &s, std::vector<double> fills, int count, BitrateMode mode, bool canRise = true,
          double start = 100)
{
    Ticks r;
    for (int i = 0; i < count; ++i) {
        const double fill = fills[std::min<size_t>(size_t(i), fills.size() - 1)];
        const int rate = BitrateState::step(s, fill, canRise, mode, start + i);
        if (rate != s.current) {
            r.changes.emplace_back(start + i, rate);
            s.current = rate;
        }
    }
    return r;
}

using Changes = std::vector<std::pair<double, int>>;

} // namespace

TEST(BitrateState, DropsDeepThenRestsAtTheFloor)
{
    struct Case {
        int target;
        std::vector<double> fills;
        Changes expected;
    };
    const Case cases[] = {
        // A steady half-full buffer: within 8 s of a drop another needs a fuller buffer.
        {4500, {0.5}, {{100, 3150}, {108, 2205}, {116, 1543}, {124, 1125}}},
        // A buffer that keeps filling drops every 3 s at the earliest.
        {3000, {0.5, 0.52, 0.54, 0.56, 0.58, 0.6, 0.62, 0.64, 0.66, 0.68, 0.7, 0.72, 0.74, 0.76, 0.78},
         {{100, 2100}, {104, 1470}, {108, 1029}, {112, 1000}}},
    };
    for (const Case &c : cases) {
        BitrateState s = BitrateState::fresh(c.target);
        EXPECT_EQ(ticks(s, c.fills, 60, BitrateMode::stable).changes, c.expected) << c.target;
        EXPECT_EQ(s.ceiling, c.expected.size() > 1 ? c.expected[c.expected.size() - 2].second : c.target);
    }
}

TEST(BitrateState, DropsOnlyOnACongestedBufferThatIsNotDraining)
{
    struct Case {
        std::vector<double> fills;
        double lastFill;
        bool drops;
    };
    const Case cases[] = {
        {{0.3, 0.1}, 0, false},  // one congested tick, then calm again
        {{0.3, 0.3}, 0, true},   // two in a row
        {{0.5}, 0.6, false},     // half full but draining
        {{0.95}, 0.99, true},    // draining, but nearly full
        {{0.5}, 0.502, true},    // within the 0.003 tolerance
    };
    for (const Case &c : cases) {
        BitrateState s = BitrateState::fresh(4500);
        s.lastFill = c.lastFill;
        EXPECT_EQ(!ticks(s, c.fills, int(c.fills.size()), BitrateMode::automatic).changes.empty(), c.drops)
            << c.fills.front() << " after " << c.lastFill;
    }
}

TEST(BitrateState, AutoRisesSlowlyUnderTheCeilingThenToTheTarget)
{
    BitrateState s = BitrateState::fresh(4500);
    // Dropped at 100, calm from 101 on.
    std::vector<double> fills{0.5};
    fills.resize(400, 0.0);
    const Ticks r = ticks(s, fills, 400, BitrateMode::automatic);
    // 3150 is at least 80 % of the 3825 cap: 30 calm seconds are needed; the
    // ceiling lifts 300 s after the drop.
    EXPECT_EQ(r.changes, (Changes{{100, 3150}, {131, 3825}, {400, 4500}}));

    BitrateState small = BitrateState::fresh(1000);
    small.current = 500;
    EXPECT_EQ(ticks(small, {0.0}, 40, BitrateMode::automatic).changes, (Changes{{115, 750}, {130, 1000}}));

    // Raising not allowed for a while (a publisher reconnecting): the calm keeps counting.
    BitrateState held = BitrateState::fresh(1000);
    held.current = 500;
    EXPECT_EQ(BitrateState::step(held, 0.0, true, BitrateMode::automatic, 100), 500);
    EXPECT_TRUE(ticks(held, {0.0}, 19, BitrateMode::automatic, false, 101).changes.empty());
    EXPECT_EQ(BitrateState::step(held, 0.0, true, BitrateMode::automatic, 120), 750);
}

TEST(BitrateState, StableWaitsForTheOperatorAndFixedNeverMoves)
{
    BitrateState stable = BitrateState::fresh(4500);
    std::vector<double> fills{0.5};
    fills.resize(400, 0.0);
    EXPECT_EQ(ticks(stable, fills, 400, BitrateMode::stable).changes, (Changes{{100, 3150}}));

    struct Raise {
        int target, current, expected;
    };
    for (const Raise &k : {Raise{4500, 1125, 2250}, Raise{800, 560, 800}}) {
        BitrateState s = BitrateState::fresh(k.target);
        s.current = k.current;
        s.manualUp = true;
        s.ceilingUntil = 0;
        EXPECT_EQ(BitrateState::step(s, 0.6, true, BitrateMode::stable, 1000), k.expected) << "even with a busy buffer";
        EXPECT_FALSE(s.manualUp);
    }
    // A drop wins over a pending raise and cancels it.
    BitrateState both = BitrateState::fresh(4500);
    both.manualUp = true;
    EXPECT_EQ(BitrateState::step(both, 0.6, true, BitrateMode::automatic, 100), 3150);
    EXPECT_FALSE(both.manualUp);

    BitrateState fixed = BitrateState::fresh(4500);
    fixed.current = 2000; // reduced before the mode changed
    const BitrateState before = fixed;
    EXPECT_EQ(BitrateState::step(fixed, 0.95, true, BitrateMode::fixed, 100), 4500);
    EXPECT_EQ(fixed, before);

    BitrateState inactive;
    EXPECT_EQ(BitrateState::step(inactive, 0.95, true, BitrateMode::automatic, 100), 0);
    EXPECT_EQ(inactive, BitrateState());
}
