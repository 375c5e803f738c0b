#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A named thread that runs posted jobs one after another, in the order they
// were posted, so whoever posts never waits on the work itself. Its one lock
// guards the queue and the alarm only; jobs run outside it, so a job may post
// to its own worker (but never wait for it). The alarm is one job that waits
// for its time; jobs posted meanwhile run first. The destructor runs what is
// posted, drops an alarm not yet due, and waits for the thread to end.
namespace tvx {

class SerialWorker final {
public:
    using Clock = std::chrono::steady_clock;
    using Job = std::function<void()>;
    // Where the thread comes from: one of its own, or, for a worker that
    // draws frames, a thread of Qt's global pool kept for the worker's life
    // (PoolThread.h), on which Qt paints every fill itself.
    enum class Home { ownThread, qtPool };

    // Linux keeps the first 15 characters of `name` (tools and /proc show it).
    explicit SerialWorker(QString name, Home home = Home::ownThread);
    ~SerialWorker();
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    void post(Job job);
    // Posts only while fewer than `maxPending` jobs wait or run; false when full.
    bool tryPost(Job job, int maxPending);
    // Jobs posted and not finished yet (the running one included).
    int pending() const;
    // True on the worker's own thread (a job asking about itself).
    bool isCurrent() const { return std::this_thread::get_id() == id_.load(); }
    // Blocks until every job posted before the call (and those they post)
    // and an alarm running at the call have run; later alarms are not waited for.
    void waitIdle();

    // Runs `job` once `due` has come, replacing an alarm still waiting.
    void setAlarm(Clock::time_point due, Job job);
    void clearAlarm();

private:
    void run();
    // At the program's exit: the loop returns after the job in progress,
    // leaving the rest; waiters stop waiting.
    void abandon();
    void runUnlocked(Job &job, std::unique_lock<std::mutex> &guard, bool alarm);

    const QString name_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;     // guarded by lock_
    Job alarm_;                // guarded by lock_
    Clock::time_point alarmDue_; // guarded by lock_
    int running_ = 0;          // guarded by lock_
    bool alarmRunning_ = false; // guarded by lock_: what runs is the alarm
    unsigned long long alarmsStarted_ = 0; // guarded by lock_
    unsigned long long alarmsEnded_ = 0;   // guarded by lock_
    bool stopping_ = false;    // guarded by lock_
    bool ended_ = false;       // guarded by lock_: the loop has returned
    bool abandoned_ = false;   // guarded by lock_
    std::atomic<std::thread::id> id_{};
    const Home home_;
    std::thread thread_;       // only with Home::ownThread
    unsigned long long poolTicket_ = 0; // only with Home::qtPool
};

} // namespace tvx
