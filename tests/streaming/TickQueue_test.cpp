// The engine's tick thread: jobs in order, the frame grid with the slots a
// slow tick skipped, cancelling while a tick runs. Qt-free apart from the
// thread's name, so it also runs under ThreadSanitizer.

#include "streaming/TickQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace tvx;
using namespace std::chrono_literals;

TEST(TickQueue, ASlowTickSkipsGridSlotsAndTheNextTickIsToldWhichOneItIs)
{
    TickQueue queue(QStringLiteral("tavrixel.test"));
    std::mutex lock;
    std::vector<long long> seen;
    std::atomic<int> ticks{0};
    queue.startTick(0ns, 10ms, [&](long long slot) {
        {
            std::lock_guard guard(lock);
            seen.push_back(slot);
        }
        if (ticks++ == 1)
            std::this_thread::sleep_for(45ms); // slot 1 overruns by more than three periods
    });
    while (ticks < 5)
        std::this_thread::sleep_for(5ms);
    queue.cancelTick();
    queue.waitIdle();
    std::lock_guard guard(lock);
    ASSERT_GE(seen.size(), 5u);
    EXPECT_GE(seen[0], 0);
    // 45 ms from its start at slot n's time: slot n + 4 is due by then.
    EXPECT_GE(seen[2], seen[1] + 4) << "the slots that fell due during the slow tick are skipped, not queued";
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i], seen[i - 1]);
}

TEST(TickQueue, JobsRunInOrderAndCancellingWaitsForNothing)
{
    TickQueue queue(QStringLiteral("tavrixel.test"));
    std::vector<int> order; // written on the queue's thread only
    std::atomic<bool> inTick{false}, release{false};
    queue.startTick(0ns, 1ms, [&](long long) {
        inTick = true;
        while (!release)
            std::this_thread::sleep_for(1ms);
    });
    while (!inTick)
        std::this_thread::sleep_for(1ms);
    queue.cancelTick(); // returns at once although a tick runs
    EXPECT_FALSE(queue.ticking());
    for (int i = 0; i < 50; ++i)
        queue.post([&order, i] { order.push_back(i); });
    // Other threads posting and waiting at once.
    std::vector<std::thread> posters;
    std::atomic<int> extra{0};
    for (int t = 0; t < 3; ++t)
        posters.emplace_back([&] {
            queue.post([&] { ++extra; });
            queue.waitIdle();
        });
    release = true;
    for (auto &t : posters)
        t.join();
    queue.waitIdle();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    EXPECT_EQ(extra, 3);
}
