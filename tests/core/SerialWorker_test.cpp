// The worker behind every encoder, the recorder and each ticker: posted from
// many threads at once, bounded, drained on destruction, with its alarm.
// Qt-free apart from the thread's name, so it also runs under ThreadSanitizer.

#include "core/SerialWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace tvx;
using namespace std::chrono_literals;

TEST(SerialWorker, JobsFromManyThreadsRunOneAtATimeInEachThreadsOrder)
{
    constexpr int threads = 4, each = 200;
    std::vector<int> last(threads, -1); // touched on the worker's thread only
    std::atomic<int> outOfOrder{0}, running{0}, overlapped{0};
    {
        SerialWorker worker(QStringLiteral("tavrixel.test"));
        std::vector<std::thread> posters;
        for (int t = 0; t < threads; ++t)
            posters.emplace_back([&, t] {
                for (int i = 0; i < each; ++i)
                    worker.post([&, t, i] {
                        if (running++ != 0)
                            ++overlapped;
                        if (last[size_t(t)] != i - 1)
                            ++outOfOrder;
                        last[size_t(t)] = i;
                        --running;
                    });
                worker.waitIdle();
            });
        for (auto &p : posters)
            p.join();
    } // the destructor runs what is still posted
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(last[size_t(t)], each - 1);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(overlapped, 0);
}

TEST(SerialWorker, TryPostRefusesBeyondItsBoundCountingTheRunningJob)
{
    SerialWorker worker(QStringLiteral("tavrixel.test"));
    std::atomic<bool> started{false}, release{false};
    ASSERT_TRUE(worker.tryPost(
        [&] {
            started = true;
            while (!release)
                std::this_thread::yield();
        },
        3));
    while (!started)
        std::this_thread::yield();
    std::atomic<int> ran{0};
    EXPECT_TRUE(worker.tryPost([&] { ++ran; }, 3));
    EXPECT_TRUE(worker.tryPost([&] { ++ran; }, 3));
    EXPECT_FALSE(worker.tryPost([&] { ++ran; }, 3)) << "one running and two waiting fill a bound of three";
    EXPECT_EQ(worker.pending(), 3);
    release = true;
    worker.waitIdle();
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(worker.pending(), 0);
}

TEST(SerialWorker, AnAlarmRunsAfterTheJobsBeforeItAndANewOneReplacesIt)
{
    std::vector<int> order; // written on the worker's thread only
    std::atomic<bool> release{false}, alarmed{false}, neverDue{false};
    {
        SerialWorker worker(QStringLiteral("tavrixel.test"));
        worker.post([&] {
            while (!release)
                std::this_thread::yield();
            order.push_back(1);
        });
        // Due at once, but the job ahead of it holds the thread.
        worker.setAlarm(SerialWorker::Clock::now(), [&] { order.push_back(-1); });
        worker.setAlarm(SerialWorker::Clock::now(), [&] {
            order.push_back(2);
            alarmed = true;
        });
        worker.post([&] { order.push_back(3); });
        EXPECT_FALSE(worker.isCurrent());
        release = true;
        while (!alarmed)
            std::this_thread::yield();
        worker.waitIdle();
        worker.setAlarm(SerialWorker::Clock::now() + 1h, [&] { neverDue = true; });
    } // an alarm not yet due is dropped, not waited for
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2}));
    EXPECT_FALSE(neverDue);
}
