/*
 * Splits one job between the caller and waiting helpers, who take stripe numbers from a shared
 * counter under one lock and work with it released. Three helpers make four stripes; with none the
 * caller does everything. The counters describe a single job, so calls to run() must not overlap.
 */
#include "devices/StripeWorkers.h"

#include <pthread.h>

namespace tvx {

StripeWorkers::StripeWorkers(int helpers, const char *threadName)
{
    for (int i = 0; i < helpers; ++i)
        threads_.emplace_back([this, threadName] {
            pthread_setname_np(pthread_self(), threadName);
            loop();
        });
}

StripeWorkers::~StripeWorkers()
{
    {
        std::lock_guard guard(lock_);
        quit_ = true;
    }
    start_.notify_all();
    for (auto &t : threads_)
        t.join();
}

void StripeWorkers::run(const std::function<void(int, int)> &work)
{
    const int count = int(threads_.size()) + 1;
    {
        std::lock_guard guard(lock_);
        work_ = &work;
        next_ = 0;
        pending_ = count;
        ++generation_;
    }
    start_.notify_all();
    std::unique_lock lock(lock_);
    runStripes(lock);
    done_.wait(lock, [this] { return pending_ == 0; });
    work_ = nullptr;
}

// Takes stripes not yet taken, so a helper the scheduler keeps waiting costs
// its stripe's time and no more: the caller does the work itself.
void StripeWorkers::runStripes(std::unique_lock<std::mutex> &lock)
{
    const int count = int(threads_.size()) + 1;
    while (work_ && next_ < count) {
        const int stripe = next_++;
        const auto *work = work_;
        lock.unlock();
        (*work)(stripe, count);
        lock.lock();
        if (--pending_ == 0)
            done_.notify_all();
    }
}

void StripeWorkers::loop()
{
    unsigned long seen = 0;
    std::unique_lock lock(lock_);
    for (;;) {
        // The generation marks a new job even if this helper was busy when notified. One that
        // wakes after all stripes are taken finds none left and waits again.
        start_.wait(lock, [&] { return quit_ || generation_ != seen; });
        if (quit_)
            return;
        seen = generation_;
        runStripes(lock);
    }
}

} // namespace tvx
