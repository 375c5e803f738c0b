// The job queue behind every encoder and recorder: posted from many threads
// at once, bounded, drained on destruction. Qt-free apart from the thread's
// name, so it also runs under ThreadSanitizer.

#include "streaming/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace tvx;

TEST(SerialQueue, JobsFromManyThreadsRunOneAtATimeInEachThreadsOrder)
{
    constexpr int threads = 4, each = 200;
    std::vector<int> last(threads, -1); // touched on the queue's thread only
    std::atomic<int> outOfOrder{0}, running{0}, overlapped{0};
    {
        SerialQueue queue(QStringLiteral("tavrixel.test"));
        std::vector<std::thread> posters;
        for (int t = 0; t < threads; ++t)
            posters.emplace_back([&, t] {
                for (int i = 0; i < each; ++i)
                    queue.post([&, t, i] {
                        if (running++ != 0)
                            ++overlapped;
                        if (last[size_t(t)] != i - 1)
                            ++outOfOrder;
                        last[size_t(t)] = i;
                        --running;
                    });
                queue.waitIdle();
            });
        for (auto &p : posters)
            p.join();
    } // the destructor runs what is still queued
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(last[size_t(t)], each - 1);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(overlapped, 0);
}

TEST(SerialQueue, TryPostRefusesBeyondItsBoundCountingTheRunningJob)
{
    SerialQueue queue(QStringLiteral("tavrixel.test"));
    std::atomic<bool> started{false}, release{false};
    ASSERT_TRUE(queue.tryPost(
        [&] {
            started = true;
            while (!release)
                std::this_thread::yield();
        },
        3));
    while (!started)
        std::this_thread::yield();
    std::atomic<int> ran{0};
    EXPECT_TRUE(queue.tryPost([&] { ++ran; }, 3));
    EXPECT_TRUE(queue.tryPost([&] { ++ran; }, 3));
    EXPECT_FALSE(queue.tryPost([&] { ++ran; }, 3)) << "one running and two waiting fill a bound of three";
    EXPECT_EQ(queue.pending(), 3);
    release = true;
    queue.waitIdle();
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(queue.pending(), 0);
}
