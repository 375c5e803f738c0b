#include "graphics/FillThread.h"

#include <QThread>
#include <QThreadPool>

#include <pthread.h>

namespace tvx {

FillThread::FillThread()
{
    // A reserved start runs whatever the pool's limit and current load. The
    // limit grows by the thread taken: Qt's own parallel work started from
    // other threads (a large picture converted) waits for the pool's
    // threads, and on a one-core machine this was the only one.
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(pool->maxThreadCount() + 1);
    pool->reserveThread();
    pool->startOnReservedThread([this] { loop(); });
}

FillThread::~FillThread()
{
    std::unique_lock guard(lock_);
    quit_ = true;
    changed_.notify_all();
    changed_.wait(guard, [&] { return ended_; });
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(pool->maxThreadCount() - 1);
}

void FillThread::run(const std::function<void()> &work)
{
    if (QThreadPool::globalInstance()->contains(QThread::currentThread())) {
        work();
        return;
    }
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return work_ == nullptr; });
    work_ = &work;
    const auto ticket = ++asked_;
    changed_.notify_all();
    changed_.wait(guard, [&] { return done_ >= ticket; });
}

void FillThread::loop()
{
    char previous[16] = {};
    pthread_getname_np(pthread_self(), previous, sizeof previous);
    pthread_setname_np(pthread_self(), "tavrixel.fill");
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [&] { return quit_ || work_; });
        if (!work_)
            break;
        const std::function<void()> *work = work_;
        guard.unlock();
        (*work)();
        guard.lock();
        work_ = nullptr;
        ++done_;
        changed_.notify_all();
    }
    // The thread goes back to the pool under its own name.
    pthread_setname_np(pthread_self(), previous);
    ended_ = true;
    changed_.notify_all();
}

} // namespace tvx
