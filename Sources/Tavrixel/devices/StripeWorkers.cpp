#include "devices/StripeWorkers.h"

#include <pthread.h>

namespace tvx {

StripeWorkers::StripeWorkers(int helpers, const char *threadName)
{
    for (int i = 0; i < helpers; ++i)
        threads_.emplace_back([this, i, threadName] {
            pthread_setname_np(pthread_self(), threadName);
            loop(i + 1);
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
        pending_ = int(threads_.size());
        ++generation_;
    }
    start_.notify_all();
    work(0, count);
    std::unique_lock lock(lock_);
    done_.wait(lock, [this] { return pending_ == 0; });
    work_ = nullptr;
}

void StripeWorkers::loop(int stripe)
{
    unsigned long seen = 0;
    std::unique_lock lock(lock_);
    for (;;) {
        start_.wait(lock, [&] { return quit_ || generation_ != seen; });
        if (quit_)
            return;
        seen = generation_;
        const auto *work = work_;
        const int count = int(threads_.size()) + 1;
        lock.unlock();
        (*work)(stripe, count);
        lock.lock();
        if (--pending_ == 0)
            done_.notify_all();
    }
}

} // namespace tvx
