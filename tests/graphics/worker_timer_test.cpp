#include "graphics/views/WorkerTimer.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

using namespace tvx;
using namespace std::chrono_literals;

namespace {

// Polls `done` for up to five seconds: generous, so a loaded machine never fails it.
bool waitFor(const std::function<bool()> &done)
{
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(10ms);
    return done();
}

} // namespace

TEST(WorkerTimer, TicksOnItsNamedThreadFromStartUntilStop)
{
    std::atomic<int> ticks{0};
    std::mutex lock;
    QString tickThread, stopThread;
    WorkerTimer timer(QStringLiteral("tavrixel.test"), 1, [&] {
        std::lock_guard guard(lock);
        tickThread = QThread::currentThread()->objectName();
        ++ticks;
    });
    EXPECT_FALSE(timer.running());
    EXPECT_FALSE(timer.stop()); // nothing to stop yet

    EXPECT_TRUE(timer.start());
    EXPECT_FALSE(timer.start()); // a second start changes nothing
    EXPECT_TRUE(timer.running());
    ASSERT_TRUE(waitFor([&] { return ticks.load() >= 3; }));
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(tickThread, "tavrixel.test");
    }

    EXPECT_TRUE(timer.stop([&] { stopThread = QThread::currentThread()->objectName(); }));
    EXPECT_EQ(stopThread, "tavrixel.test");
    EXPECT_FALSE(timer.running());
    const int stoppedAt = ticks.load();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ticks.load(), stoppedAt);

    // It starts again, and going away while running stops it.
    EXPECT_TRUE(timer.start());
    EXPECT_TRUE(waitFor([&] { return ticks.load() > stoppedAt; }));
}

TEST(WorkerTimer, FirstTickAtOnceAndStopWaitsForIt)
{
    std::atomic<bool> entered{false}, release{false}, finished{false};
    // A minute apart: the only tick that can come is the one at start.
    WorkerTimer timer(QStringLiteral("tavrixel.test"), 60'000, [&] {
        if (entered.exchange(true))
            return;
        waitFor([&] { return release.load(); });
        finished = true;
    });
    timer.start();
    ASSERT_TRUE(waitFor([&] { return entered.load(); }));
    std::thread releaser([&] {
        std::this_thread::sleep_for(50ms);
        release = true;
    });
    timer.stop();
    EXPECT_TRUE(finished.load());
    releaser.join();
}
