/*
 * Runs posted jobs and a periodic tick on one thread, with one mutex guarding the state they
 * share. Callers change that state under the lock and signal wake_; run() then looks at everything
 * afresh, taking jobs first, then a stop request, then the tick. Jobs and ticks run with the lock
 * released, so they may call post(), startTick() or cancelTick() themselves.
 */
#include "streaming/TickQueue.h"

#include <pthread.h>

namespace tvx {

TickQueue::TickQueue(QString name) : name_(std::move(name))
{
    thread_ = std::thread([this] { run(); });
}

TickQueue::~TickQueue()
{
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        tick_ = nullptr;
    }
    wake_.notify_all();
    thread_.join();
}

void TickQueue::post(std::function<void()> job)
{
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

void TickQueue::startTick(std::chrono::nanoseconds first, std::chrono::nanoseconds period, Tick tick)
{
    {
        std::lock_guard guard(lock_);
        tick_ = std::move(tick);
        origin_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(first);
        // The floor of 100 µs keeps run() from dividing by a zero period.
        period_ = std::max<Clock::duration>(std::chrono::duration_cast<Clock::duration>(period), std::chrono::microseconds(100));
        next_ = 0;
    }
    wake_.notify_all();
}

void TickQueue::cancelTick()
{
    // Declared outside the locked block, so what the old tick captured is destroyed after the lock
    // is released.
    Tick old;
    {
        std::lock_guard guard(lock_);
        old = std::move(tick_);
        tick_ = nullptr;
    }
    wake_.notify_all();
}

bool TickQueue::ticking() const
{
    std::lock_guard guard(lock_);
    return bool(tick_);
}

void TickQueue::waitIdle()
{
    std::unique_lock guard(lock_);
    // Not to be called from a job or a tick: busy_ stays true until that one returns, so the wait
    // would never end.
    idle_.wait(guard, [this] { return jobs_.empty() && !busy_; });
}

void TickQueue::run()
{
    pthread_setname_np(pthread_self(), name_.left(15).toUtf8().constData());
    std::unique_lock guard(lock_);
    for (;;) {
        if (!jobs_.empty()) {
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
            guard.unlock();
            job();
            // The captures are destroyed before busy_ clears, so waitIdle() returns only after
            // they are gone.
            job = nullptr;
            guard.lock();
            busy_ = false;
            if (jobs_.empty())
                idle_.notify_all();
            continue;
        }
        // Reached only with an empty queue, which is why jobs posted before destruction still run.
        if (stopping_)
            return;
        if (!tick_) {
            wake_.wait(guard);
            continue;
        }
        const Clock::time_point due = origin_ + period_ * next_;
        if (Clock::now() < due) {
            wake_.wait_until(guard, due);
            continue; // something may have changed meanwhile
        }
        // Late by more than a period: skip to the grid point now due.
        const long long now = (Clock::now() - origin_) / period_;
        const long long slot = std::max(next_, now);
        // Set before unlocking, so a startTick() made during the tick keeps its own reset to 0.
        // For example, with next_ at 3 and 5.4 periods gone, slot 5 runs, 3 and 4 are dropped, and
        // 6 comes next.
        next_ = slot + 1;
        Tick tick = tick_;
        busy_ = true;
        guard.unlock();
        tick(slot);
        tick = nullptr;
        guard.lock();
        busy_ = false;
        if (jobs_.empty())
            idle_.notify_all();
    }
}

} // namespace tvx
