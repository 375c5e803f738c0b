#include "core/PoolThread.h"

#include "core/ExitWork.h"
#include "core/HandOff.h"

#include <QByteArray>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <map>
#include <mutex>

#include <pthread.h>
#include <unistd.h>

namespace tvx {

// Marks its own place as the hand-off: its address is known on the pool
// thread without reading anything the starter wrote.
struct HandedWork {
    std::function<void()> work;
    void operator()()
    {
        handoff::take(this);
        work();
    }
};

void startOnPool(QThreadPool &pool, std::function<void()> work, bool reserved)
{
    std::function<void()> run = HandedWork{std::move(work)};
    void *place = run.target<HandedWork>();
    QRunnable *runnable = QRunnable::create(std::move(run));
    // Once everything the pool thread reads is written, the runnable included.
    handoff::give(place);
    if (reserved)
        pool.startOnReservedThread(runnable);
    else
        pool.start(runnable);
}

namespace {

// The loops running on pool threads and how to stop each. It never dies: a
// loop may still return after exit stopped waiting for it.
class PoolLoops final {
public:
    static PoolLoops &all()
    {
        static auto *loops = new PoolLoops;
        return *loops;
    }

    PoolTicket add(std::function<void()> stop)
    {
        std::lock_guard guard(lock_);
        stops_.emplace(++last_, std::move(stop));
        ++running_;
        return last_;
    }
    void returned()
    {
        std::lock_guard guard(lock_);
        --running_;
        changed_.notify_all();
    }
    void release(PoolTicket ticket)
    {
        std::lock_guard guard(lock_);
        stops_.erase(ticket);
    }
    // Under the lock, so no owner goes while its stop runs. False when a
    // loop is still in its work after the wait.
    bool stopAll()
    {
        std::unique_lock guard(lock_);
        for (auto &[ticket, stop] : stops_)
            stop();
        stops_.clear();
        return changed_.wait_for(guard, std::chrono::milliseconds(exitWaitMs), [this] { return running_ == 0; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::map<PoolTicket, std::function<void()>> stops_; // guarded by lock_
    PoolTicket last_ = 0;                               // guarded by lock_
    int running_ = 0;                                   // guarded by lock_: loops not returned
};

// A loop still drawing when the wait ends (a slow machine, a long job) would
// read the static objects exit is about to destroy; the program ends there
// instead, as exit would have ended it, only without those destructors.
void stopLoopsAtExit()
{
    exitwork::runLast([] {
        if (PoolLoops::all().stopAll())
            return;
        static const char said[] = "tavrixel: um desenho ainda em curso na saída; encerrado sem esperar por ele\n";
        [[maybe_unused]] const auto n = ::write(2, said, sizeof said - 1);
        std::fflush(nullptr);
        ::_exit(1);
    });
}

} // namespace

PoolTicket runOnPoolThread(const char *name, std::function<void()> loop, std::function<void()> stopForExit)
{
    stopLoopsAtExit();
    const PoolTicket ticket = PoolLoops::all().add(std::move(stopForExit));
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(pool->maxThreadCount() + 1);
    // A reserved start runs whatever the pool's limit and current load.
    pool->reserveThread();
    startOnPool(
        *pool,
        [name = QByteArray(name).left(15), loop = std::move(loop)] {
            char previous[16] = {};
            pthread_getname_np(pthread_self(), previous, sizeof previous);
            pthread_setname_np(pthread_self(), name.constData());
            loop();
            pthread_setname_np(pthread_self(), previous);
            PoolLoops::all().returned();
        },
        true);
    return ticket;
}

void releasePoolThread(PoolTicket ticket)
{
    PoolLoops::all().release(ticket);
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(pool->maxThreadCount() - 1);
}

bool onPoolThread()
{
    return QThreadPool::globalInstance()->contains(QThread::currentThread());
}

} // namespace tvx
