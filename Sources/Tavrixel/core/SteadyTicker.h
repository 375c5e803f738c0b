#pragma once

#include "core/SerialWorker.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

// Calls a function at a steady rate on a named thread of its own. Calls keep
// to a grid from their start, slot n at `first` + n periods, so they never
// drift. Skip policy: a slot that comes due while the previous call still
// runs is skipped, never queued; when that call returns, the latest slot
// already due runs at once and later ones keep to the grid. Each call is told
// its slot, so it sees what was skipped; the function keeps its own state
// from call to call. The thread is a SerialWorker: jobs posted to it run in
// order, before a call that is due. The ticker's lock guards the tick and its
// grid, never a call; lock order: ticker, then worker.
namespace tvx {

class SteadyTicker final {
public:
    using Clock = SerialWorker::Clock;
    using Tick = std::function<void(long long slot)>;

    explicit SteadyTicker(QString name, SerialWorker::Home home = SerialWorker::Home::ownThread);
    ~SteadyTicker(); // stops, runs what is posted, waits for a call in progress
    SteadyTicker(const SteadyTicker &) = delete;
    SteadyTicker &operator=(const SteadyTicker &) = delete;

    // Slot 0 comes after `first`, slot n n periods later. False, doing
    // nothing, while ticking.
    bool start(std::chrono::nanoseconds first, std::chrono::nanoseconds period, Tick tick);
    // No call starts after this; one in progress completes (waitIdle waits for
    // it). False, doing nothing, when not ticking.
    bool stop();
    bool ticking() const;

    void post(SerialWorker::Job job) { worker_.post(std::move(job)); }
    // Blocks until jobs posted before the call, and a call in progress, have run.
    void waitIdle() { worker_.waitIdle(); }
    bool isCurrent() const { return worker_.isCurrent(); }

private:
    void fire(unsigned long long generation);

    mutable std::mutex lock_;
    std::shared_ptr<Tick> tick_;      // guarded by lock_; shared with a call in progress
    Clock::time_point origin_;        // guarded by lock_
    Clock::duration period_{};        // guarded by lock_
    long long next_ = 0;              // guarded by lock_: the next slot on the grid
    unsigned long long generation_ = 0; // guarded by lock_: voids alarms of an earlier start
    SerialWorker worker_;             // last: its thread ends before the fields it ticks on go
};

} // namespace tvx
