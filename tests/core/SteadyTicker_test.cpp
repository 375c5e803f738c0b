// The steady rate behind the engine's ticks, the screen output, the previews
// and the jingles' clock: its grid, the slots a slow call skips, stopping
// while a call runs, jobs on its thread. Qt-free apart from the thread's
// name, so it also runs under ThreadSanitizer.

#include "core/SteadyTicker.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace tvx;
using namespace std::chrono_literals;

namespace {

// Polls `done` for up to two minutes: a bound for a hang only, which a
// machine busy on every core never reaches.
bool waitFor(const std::function<bool()> &done)
{
    for (const auto until = std::chrono::steady_clock::now() + 2min; !done() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    return done();
}

std::string threadName()
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

} // namespace

TEST(SteadyTicker, ASlowTickSkipsGridSlotsAndTheNextTickIsToldWhichOneItIs)
{
    SteadyTicker ticker(QStringLiteral("tavrixel.test"));
    std::mutex lock;
    std::vector<long long> seen;
    std::atomic<int> ticks{0};
    ticker.start(0ns, 10ms, [&](long long slot) {
        {
            std::lock_guard guard(lock);
            seen.push_back(slot);
        }
        if (ticks++ == 1)
            std::this_thread::sleep_for(45ms); // slot 1 overruns by more than three periods
    });
    while (ticks < 5)
        std::this_thread::sleep_for(5ms);
    ticker.stop();
    ticker.waitIdle();
    std::lock_guard guard(lock);
    ASSERT_GE(seen.size(), 5u);
    EXPECT_GE(seen[0], 0);
    // 45 ms from its start at slot n's time: slot n + 4 is due by then.
    EXPECT_GE(seen[2], seen[1] + 4) << "the slots that fell due during the slow tick are skipped, not queued";
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i], seen[i - 1]);
}

// The slow call is held by the test, not by a sleep, and however late the
// machine runs it, the slots are read off the clock: what passed while it was
// held comes as one call, never as a backlog, and no call runs before its slot.
TEST(SteadyTicker, SlotsThatFallDueDuringASlowCallAreSkippedNotQueued)
{
    using Clock = SteadyTicker::Clock;
    constexpr auto period = 5ms;
    constexpr long long heldFor = 12; // periods
    struct Call {
        long long slot;
        Clock::time_point at;
    };
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Call> calls;
    bool release = false;
    SteadyTicker ticker(QStringLiteral("tavrixel.test"));
    const Clock::time_point before = Clock::now();
    ticker.start(0ns, period, [&](long long slot) {
        std::unique_lock guard(lock);
        calls.push_back({slot, Clock::now()});
        changed.notify_all();
        if (calls.size() == 1)
            changed.wait(guard, [&] { return release; });
    });
    // The grid starts between the two.
    const Clock::time_point started = Clock::now();
    std::unique_lock guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, 2min, [&] { return calls.size() == 1; }));
    const Clock::time_point held = calls.front().at;
    guard.unlock();
    std::this_thread::sleep_until(held + heldFor * period);
    guard.lock();
    const Clock::time_point released = Clock::now();
    release = true;
    changed.notify_all();
    ASSERT_TRUE(changed.wait_for(guard, 2min, [&] { return calls.size() >= 3; }));
    const std::vector<Call> seen = calls;
    guard.unlock();
    ticker.stop();
    ticker.waitIdle();

    const long long dueAtRelease = (released - started) / period;
    EXPECT_GE(seen[1].slot, dueAtRelease) << "the first call after the slow one is the slot now due";
    EXPECT_GE(seen[1].slot, seen[0].slot + heldFor);
    EXPECT_GT(seen[2].slot, seen[1].slot);
    for (const Call &c : seen)
        EXPECT_GE(c.at, before + c.slot * period) << "slot " << c.slot << " ran before its time on the grid";
}

TEST(SteadyTicker, JobsRunInOrderAndStoppingWaitsForNothing)
{
    SteadyTicker ticker(QStringLiteral("tavrixel.test"));
    std::vector<int> order; // written on the ticker's thread only
    std::atomic<bool> inTick{false}, release{false};
    ticker.start(0ns, 1ms, [&](long long) {
        inTick = true;
        while (!release)
            std::this_thread::sleep_for(1ms);
    });
    while (!inTick)
        std::this_thread::sleep_for(1ms);
    ticker.stop(); // returns at once although a tick runs
    EXPECT_FALSE(ticker.ticking());
    for (int i = 0; i < 50; ++i)
        ticker.post([&order, i] { order.push_back(i); });
    // Other threads posting and waiting at once.
    std::vector<std::thread> posters;
    std::atomic<int> extra{0};
    for (int t = 0; t < 3; ++t)
        posters.emplace_back([&] {
            ticker.post([&] { ++extra; });
            ticker.waitIdle();
        });
    release = true;
    for (auto &t : posters)
        t.join();
    ticker.waitIdle();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    EXPECT_EQ(extra, 3);
}

TEST(SteadyTicker, TicksOnItsNamedThreadFromStartUntilStop)
{
    std::atomic<int> ticks{0};
    std::mutex lock;
    std::string tickThread, stopThread;
    SteadyTicker ticker(QStringLiteral("tavrixel.test"));
    const auto tick = [&](long long) {
        std::lock_guard guard(lock);
        tickThread = threadName();
        ++ticks;
    };
    EXPECT_FALSE(ticker.ticking());
    EXPECT_FALSE(ticker.stop()); // nothing to stop yet

    EXPECT_TRUE(ticker.start(0ns, 1ms, tick));
    EXPECT_FALSE(ticker.start(0ns, 1ms, tick)); // a second start changes nothing
    EXPECT_TRUE(ticker.ticking());
    ASSERT_TRUE(waitFor([&] { return ticks.load() >= 3; }));
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(tickThread, "tavrixel.test");
    }

    EXPECT_TRUE(ticker.stop());
    ticker.post([&] { stopThread = threadName(); });
    ticker.waitIdle();
    EXPECT_EQ(stopThread, "tavrixel.test");
    EXPECT_FALSE(ticker.ticking());
    const int stoppedAt = ticks.load();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ticks.load(), stoppedAt);

    // It starts again, and going away while running stops it.
    EXPECT_TRUE(ticker.start(0ns, 1ms, tick));
    EXPECT_TRUE(waitFor([&] { return ticks.load() > stoppedAt; }));
}

TEST(SteadyTicker, FirstTickAtOnceAndStopWaitsForIt)
{
    std::atomic<bool> entered{false}, release{false}, finished{false};
    SteadyTicker ticker(QStringLiteral("tavrixel.test"));
    // A minute apart: the only tick that can come is the one at start.
    ticker.start(0ns, 1min, [&](long long) {
        if (entered.exchange(true))
            return;
        waitFor([&] { return release.load(); });
        finished = true;
    });
    ASSERT_TRUE(waitFor([&] { return entered.load(); }));
    std::thread releaser([&] {
        std::this_thread::sleep_for(50ms);
        release = true;
    });
    ticker.stop();
    ticker.waitIdle();
    EXPECT_TRUE(finished.load());
    releaser.join();
}

// Every call overruns its slot (12 ms on a 10 ms grid), so the worker starts
// the next call the moment one ends and is never idle: waiting for a job
// posted to it still ends, once that job and the call in flight have run.
TEST(SteadyTicker, WaitingForAPostedJobEndsWhileEveryCallOverruns)
{
    SteadyTicker ticker(QStringLiteral("tavrixel.test"));
    std::atomic<int> calls{0};
    ASSERT_TRUE(ticker.start(0ms, 10ms, [&](long long) {
        ++calls;
        std::this_thread::sleep_for(12ms);
    }));
    ASSERT_TRUE(waitFor([&] { return calls.load() >= 3; }));
    for (int round = 0; round < 5; ++round) {
        std::atomic<bool> ran{false};
        ticker.post([&] { ran = true; });
        std::atomic<bool> returned{false};
        std::thread waiter([&] {
            ticker.waitIdle();
            returned = true;
        });
        const bool ended = waitFor([&] { return returned.load(); });
        if (!ended)
            ticker.stop(); // lets the waiter go, so the test ends
        waiter.join();
        ASSERT_TRUE(ended) << "round " << round;
        EXPECT_TRUE(ran.load());
        EXPECT_TRUE(ticker.ticking());
    }
}
