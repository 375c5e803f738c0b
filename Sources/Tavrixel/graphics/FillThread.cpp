#include "graphics/FillThread.h"

#include "core/PoolThread.h"

namespace tvx {

FillThread::FillThread()
{
    runOnPoolThread("tavrixel.fill", [this] { loop(); });
}

FillThread::~FillThread()
{
    {
        std::unique_lock guard(lock_);
        quit_ = true;
        changed_.notify_all();
        changed_.wait(guard, [&] { return ended_; });
    }
    releasePoolThread();
}

void FillThread::run(const std::function<void()> &work)
{
    if (onPoolThread()) {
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
    ended_ = true;
    changed_.notify_all();
}

} // namespace tvx
