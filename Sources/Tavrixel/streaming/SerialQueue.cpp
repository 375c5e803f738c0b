#include "streaming/SerialQueue.h"

#include <pthread.h>

namespace tvx {

SerialQueue::SerialQueue(QString name) : name_(std::move(name))
{
    thread_ = std::thread([this] { run(); });
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SerialQueue::post(std::function<void()> job)
{
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

bool SerialQueue::tryPost(std::function<void()> job, int maxPending)
{
    {
        std::lock_guard guard(lock_);
        if (int(jobs_.size()) + running_ >= maxPending)
            return false;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

int SerialQueue::pending() const
{
    std::lock_guard guard(lock_);
    return int(jobs_.size()) + running_;
}

void SerialQueue::waitIdle()
{
    std::unique_lock guard(lock_);
    idle_.wait(guard, [this] { return jobs_.empty() && running_ == 0; });
}

void SerialQueue::run()
{
    // Linux keeps thread names to 15 characters.
    pthread_setname_np(pthread_self(), name_.left(15).toUtf8().constData());
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty())
            return; // stopping, and everything queued has run
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = 1;
        guard.unlock();
        job();
        job = nullptr;
        guard.lock();
        running_ = 0;
        if (jobs_.empty())
            idle_.notify_all();
    }
}

} // namespace tvx
