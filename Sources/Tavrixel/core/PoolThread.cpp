#include "core/PoolThread.h"

#include "core/HandOff.h"

#include <QByteArray>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <pthread.h>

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

void runOnPoolThread(const char *name, std::function<void()> loop)
{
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
        },
        true);
}

void releasePoolThread()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(pool->maxThreadCount() - 1);
}

bool onPoolThread()
{
    return QThreadPool::globalInstance()->contains(QThread::currentThread());
}

} // namespace tvx
