// Workers that draw frames live on a thread of Qt's global pool, so Qt
// paints their fills on that thread: the jobs run there under the worker's
// name, the pool gets its thread and its limit back when the worker goes,
// and Qt's own parallel work started elsewhere still finds threads even
// when the pool had only one.

#include "core/PoolThread.h"
#include "core/SerialWorker.h"
#include "core/SteadyTicker.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QThreadPool>

#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

using namespace tvx;
using namespace std::chrono_literals;

namespace {

std::string threadName()
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

} // namespace

TEST(PoolThread, AWorkerOnQtsPoolRunsItsJobsThereAndGivesTheThreadBack)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const int limit = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    std::string name;
    bool onPool = false, current = false, drained = false;
    {
        SerialWorker worker(QStringLiteral("tavrixel.test.pool"), SerialWorker::Home::qtPool);
        EXPECT_FALSE(worker.isCurrent());
        worker.post([&] {
            name = threadName();
            onPool = onPoolThread();
            current = worker.isCurrent();
        });
        worker.waitIdle();
        EXPECT_EQ(name, "tavrixel.test.p");
        EXPECT_TRUE(onPool);
        EXPECT_TRUE(current);
        EXPECT_FALSE(onPoolThread());

        // Qt spreads a large conversion over the pool from this thread: it
        // must not wait for ever for the thread the worker holds.
        ASSERT_GT(pool->maxThreadCount(), pool->activeThreadCount());
        QImage large(1920, 1080, QImage::Format_ARGB32);
        large.fill(QColor(10, 20, 30, 128));
        large.convertTo(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(reinterpret_cast<const QRgb *>(large.constScanLine(500))[1000], qPremultiply(qRgba(10, 20, 30, 128)));

        worker.post([&] {
            std::this_thread::sleep_for(20ms);
            drained = true;
        });
    } // runs what is posted, then gives the thread back
    EXPECT_TRUE(drained);
    EXPECT_EQ(pool->maxThreadCount(), 1);
    EXPECT_TRUE(pool->waitForDone(60'000)); // the thread went back to the pool
    EXPECT_EQ(pool->activeThreadCount(), 0);
    pool->setMaxThreadCount(limit);
}

TEST(PoolThread, ATickerOnQtsPoolTicksThereUntilStopped)
{
    std::atomic<int> ticks{0}, offPool{0};
    {
        SteadyTicker ticker(QStringLiteral("tavrixel.test"), SerialWorker::Home::qtPool);
        ASSERT_TRUE(ticker.start(0ns, 1ms, [&](long long) {
            if (!onPoolThread())
                ++offPool;
            ++ticks;
        }));
        for (const auto until = std::chrono::steady_clock::now() + 2min;
             ticks.load() < 3 && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(10ms);
        EXPECT_GE(ticks.load(), 3);
        EXPECT_TRUE(ticker.stop());
        ticker.waitIdle();
        const int stoppedAt = ticks.load();
        ticker.post([] {});
        ticker.waitIdle();
        EXPECT_EQ(ticks.load(), stoppedAt);
    }
    EXPECT_EQ(offPool.load(), 0);
}

namespace {

std::atomic<bool> staticGone{false};

// A static object a tick uses, made (as the renderer's caches are) by the
// first tick, after the ticker started.
struct Used {
    ~Used() { staticGone = true; }
};

} // namespace

// Qt calls exit() when the X server goes, from the main thread, with the
// drawing loops running: they stop before any static object dies, and the
// exit then ends (Qt's pool waits for its threads as it goes). A loop still
// in a long piece of work when the wait ends (a loaded machine, a panel
// drawn under the sanitizer) never sees a static object die either: the
// program ends there, with status 1.
TEST(PoolThread, ExitStopsThePoolLoopsBeforeStaticObjectsDie)
{
    if (qEnvironmentVariableIsSet("TVX_POOL_EXIT_CHILD")) {
        const bool longTick = qEnvironmentVariable("TVX_POOL_EXIT_CHILD") == "long";
        auto *ticker = new SteadyTicker(QStringLiteral("tavrixel.teste"), SerialWorker::Home::qtPool);
        std::atomic<bool> ticked{false};
        ticker->start(0ms, 1ms, [&ticked, longTick](long long) {
            static Used used;
            (void)used;
            ticked = true;
            // The long tick outlasts the exit's wait by far, unless a static
            // object dies first.
            for (auto until = std::chrono::steady_clock::now() + (longTick ? 60s : 0s);
                 !staticGone && std::chrono::steady_clock::now() < until;)
                std::this_thread::sleep_for(1ms);
            if (staticGone) {
                static const char said[] = "a tick ran after a static object died\n";
                [[maybe_unused]] const auto n = ::write(2, said, sizeof said - 1);
                ::_exit(3);
            }
        });
        while (!ticked)
            std::this_thread::sleep_for(1ms);
        std::exit(0); // the ticker is left running, as the window leaves its own
    }
    for (const auto &[kind, code] : {std::pair{"short", 0}, std::pair{"long", 1}}) {
        SCOPED_TRACE(kind);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TVX_POOL_EXIT_CHILD"), QString::fromLatin1(kind));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=PoolThread.ExitStopsThePoolLoopsBeforeStaticObjectsDie")});
        ASSERT_TRUE(child.waitForFinished(120'000)) << "the exit never ended";
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), code) << child.readAll().toStdString();
    }
}
