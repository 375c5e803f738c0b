/*
 * Runs posted jobs one at a time, in posting order, on its own thread or a pool's, plus one alarm
 * job due at a set time. Callers change the queue and the alarm under lock_ and signal wake_; the
 * loop in run takes queued jobs first, then looks at stopping, then at the alarm. idle_ tells
 * waitIdle and the destructor that the queue ran dry or the loop ended.
 */
#include "core/SerialWorker.h"

#include "core/PoolThread.h"

#include <pthread.h>

namespace tvx {

SerialWorker::SerialWorker(QString name, Home home) : name_(std::move(name)), home_(home)
{
    if (home_ == Home::qtPool) {
        poolTicket_ = runOnPoolThread(name_.toUtf8().constData(), [this] { run(); }, [this] { abandon(); });
        return;
    }
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), name_.left(15).toUtf8().constData());
        run();
    });
}

// Jobs already posted still run before this returns, unless the worker was abandoned; a waiting
// alarm is dropped.
SerialWorker::~SerialWorker()
{
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        alarm_ = nullptr;
    }
    wake_.notify_all();
    if (home_ == Home::ownThread) {
        thread_.join();
        return;
    }
    std::unique_lock guard(lock_);
    idle_.wait(guard, [this] { return ended_; });
    guard.unlock();
    releasePoolThread(poolTicket_);
}

void SerialWorker::abandon()
{
    {
        std::lock_guard guard(lock_);
        abandoned_ = true;
    }
    wake_.notify_all();
    idle_.notify_all();
}

void SerialWorker::post(Job job)
{
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

bool SerialWorker::tryPost(Job job, int maxPending)
{
    {
        std::lock_guard guard(lock_);
        // The running job or alarm counts too: with maxPending 1, a post is refused while one
        // runs, even if the queue is empty.
        if (int(jobs_.size()) + running_ >= maxPending)
            return false;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
    return true;
}

int SerialWorker::pending() const
{
    std::lock_guard guard(lock_);
    return int(jobs_.size()) + running_;
}

void SerialWorker::waitIdle()
{
    std::unique_lock guard(lock_);
    // An alarm that starts after this call is not waited for: a ticker whose
    // every call overruns starts the next one before a waiter gets the lock,
    // and would never be seen idle.
    const unsigned long long alarmsBefore = alarmsStarted_;
    idle_.wait(guard, [this, alarmsBefore] {
        // With 3 alarms started and 2 ended, the wait lasts until the third ends, even if a fourth
        // is then running.
        return abandoned_ || (jobs_.empty() && (running_ == 0 || alarmRunning_) && alarmsEnded_ >= alarmsBefore);
    });
}

void SerialWorker::setAlarm(Clock::time_point due, Job job)
{
    {
        std::lock_guard guard(lock_);
        if (stopping_)
            return;
        alarm_ = std::move(job);
        alarmDue_ = due;
    }
    wake_.notify_all();
}

void SerialWorker::clearAlarm()
{
    // Declared outside the locked block, so what the old alarm holds is destroyed after the lock
    // is released.
    Job old;
    {
        std::lock_guard guard(lock_);
        old = std::move(alarm_);
        alarm_ = nullptr;
    }
    wake_.notify_all();
}

// Entered and left with the lock held; it is open while the job runs, so a job may itself post or
// set an alarm.
void SerialWorker::runUnlocked(Job &job, std::unique_lock<std::mutex> &guard, bool alarm)
{
    running_ = 1;
    alarmRunning_ = alarm;
    alarmsStarted_ += alarm ? 1 : 0;
    guard.unlock();
    job();
    job = nullptr; // what it holds goes before anyone waiting is told
    guard.lock();
    running_ = 0;
    alarmRunning_ = false;
    alarmsEnded_ += alarm ? 1 : 0;
    if (jobs_.empty())
        idle_.notify_all();
}

void SerialWorker::run()
{
    id_ = std::this_thread::get_id();
    std::unique_lock guard(lock_);
    for (;;) {
        if (abandoned_) { // the program is ending: nothing more runs
            ended_ = true;
            idle_.notify_all();
            return;
        }
        if (!jobs_.empty()) {
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            runUnlocked(job, guard, false);
            continue;
        }
        if (stopping_) { // everything posted has run
            ended_ = true;
            idle_.notify_all();
            return;
        }
        if (!alarm_) {
            wake_.wait(guard);
            continue;
        }
        if (Clock::now() < alarmDue_) {
            wake_.wait_until(guard, alarmDue_);
            continue; // a job or a new alarm may have come meanwhile
        }
        Job job = std::move(alarm_);
        // Emptied before the job runs, so an alarm the job sets for itself is kept.
        alarm_ = nullptr;
        runUnlocked(job, guard, true);
    }
}

} // namespace tvx
