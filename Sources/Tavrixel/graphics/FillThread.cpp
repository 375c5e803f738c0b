/*
 * Gives one piece of work at a time to a thread kept from the pool and holds the caller until it
 * is done. run() publishes a pointer in work_, loop() executes it with the lock released, then
 * clears it and raises done_. One condition variable wakes the callers, the loop and the
 * destructor.
 */
#include "graphics/FillThread.h"

#include "core/PoolThread.h"

namespace tvx {

FillThread::FillThread()
{
    ticket_ = runOnPoolThread("tavrixel.fill", [this] { loop(); }, [this] { abandon(); });
}

FillThread::~FillThread()
{
    {
        std::unique_lock guard(lock_);
        quit_ = true;
        changed_.notify_all();
        // loop() still uses the lock and the condition, so members may only go once it has ended.
        changed_.wait(guard, [&] { return ended_; });
    }
    releasePoolThread(ticket_);
}

void FillThread::abandon()
{
    std::lock_guard guard(lock_);
    abandoned_ = true;
    changed_.notify_all();
}

void FillThread::run(const std::function<void()> &work)
{
    if (onPoolThread()) {
        work();
        return;
    }
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return work_ == nullptr || ended_; });
    if (ended_)
        return; // the program is ending: nothing more is drawn
    work_ = &work;
    // Waiting for a number, not for work_ to be null, matters: another caller may have filled
    // work_ again before this one wakes.
    const auto ticket = ++asked_;
    changed_.notify_all();
    changed_.wait(guard, [&] { return done_ >= ticket || ended_; });
}

void FillThread::loop()
{
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [&] { return quit_ || abandoned_ || work_; });
        if (!work_ || abandoned_)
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
