#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One worker thread that runs posted jobs in order and, when started, a
// repeating tick. Ticks keep to a fixed grid from their start (no drift: 30
// per second is exactly 1800 a minute); a tick that comes due while the
// previous one still runs is skipped, never queued behind it; each tick is
// told its index on the grid, so its caller sees what was skipped.
namespace tvx {

class TickQueue final {
public:
    using Clock = std::chrono::steady_clock;

    explicit TickQueue(QString name);
    ~TickQueue(); // cancels the tick, runs what is posted, joins
    TickQueue(const TickQueue &) = delete;
    TickQueue &operator=(const TickQueue &) = delete;

    void post(std::function<void()> job);
    using Tick = std::function<void(long long slot)>;
    // Replaces any running tick: slot 0 after `first`, slot n n periods later.
    void startTick(std::chrono::nanoseconds first, std::chrono::nanoseconds period, Tick tick);
    // Returns at once; a tick already running completes.
    void cancelTick();
    bool ticking() const;
    // Blocks until every job posted before the call, and a tick in progress, have run.
    void waitIdle();

private:
    void run();

    const QString name_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    Tick tick_;
    Clock::time_point origin_;
    Clock::duration period_{};
    long long next_ = 0; // index of the next tick on the grid
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace tvx
