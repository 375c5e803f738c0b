/*
 * Runs a callback at a fixed rate on its own thread, sleeping on a condition variable between due
 * times so that the destructor can cut a wait short and join.
 */
#include "devices/RedrawTimer.h"

#include <QThread>

#include <chrono>

namespace tvx {

RedrawTimer::RedrawTimer(const QString &threadName, double fps, std::function<void()> tick)
    : fps_(fps), tick_(std::move(tick))
{
    thread_ = QThread::create([this] { run(); });
    thread_->setObjectName(threadName);
    thread_->start(QThread::TimeCriticalPriority);
}

RedrawTimer::~RedrawTimer()
{
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_->wait();
    delete thread_;
}

void RedrawTimer::run()
{
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / fps_));
    auto due = clock::now();
    for (;;) {
        {
            std::unique_lock guard(lock_);
            if (wake_.wait_until(guard, due, [this] { return stopping_; }))
                return;
        }
        tick_();
        ++ticks_;
        // At 50 fps the period is 20 ms. A 30 ms tick keeps the schedule and the next follows at
        // once; a 50 ms tick passes the 40 ms limit.
        due += period;
        const auto now = clock::now();
        if (now > due + period)
            due = now;  // overran: carry on from now rather than catch up
    }
}

} // namespace tvx
