/*
 * Drives a function on a fixed time grid with one worker alarm at a time. start arms the alarm for
 * slot 0, fire runs the function and arms the next, and stop empties tick_ and raises generation_,
 * so an alarm already under way finds its number out of date and returns.
 */
#include "core/SteadyTicker.h"

#include <algorithm>

namespace tvx {

SteadyTicker::SteadyTicker(QString name, SerialWorker::Home home) : worker_(std::move(name), home) {}

SteadyTicker::~SteadyTicker() { stop(); }

bool SteadyTicker::start(std::chrono::nanoseconds first, std::chrono::nanoseconds period, Tick tick)
{
    std::lock_guard guard(lock_);
    if (tick_ || !tick)
        return false;
    tick_ = std::make_shared<Tick>(std::move(tick));
    origin_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(first);
    // The 100 µs floor keeps period_ above zero; fire divides by it.
    period_ = std::max<Clock::duration>(std::chrono::duration_cast<Clock::duration>(period),
                                        std::chrono::microseconds(100));
    next_ = 0;
    const unsigned long long generation = ++generation_;
    worker_.setAlarm(origin_, [this, generation] { fire(generation); });
    return true;
}

bool SteadyTicker::stop()
{
    std::shared_ptr<Tick> old; // let go outside the lock: it may own what it ticks on
    {
        std::lock_guard guard(lock_);
        if (!tick_)
            return false;
        old = std::move(tick_);
        ++generation_;
        worker_.clearAlarm();
    }
    return true;
}

bool SteadyTicker::ticking() const
{
    std::lock_guard guard(lock_);
    return bool(tick_);
}

void SteadyTicker::fire(unsigned long long generation)
{
    std::shared_ptr<Tick> tick;
    long long slot;
    {
        std::lock_guard guard(lock_);
        if (generation != generation_ || !tick_)
            return;
        // Late by more than a period: run the slot now due, skipping those before it.
        slot = std::max<long long>(next_, (Clock::now() - origin_) / period_);
        // With a 40 ms period and next_ at 3, a call 210 ms after origin_ takes slot 5 and leaves
        // next_ at 6, due at 240 ms.
        next_ = slot + 1;
        tick = tick_;
    }
    (*tick)(slot);
    // The function ran unlocked and may have called stop or start itself; an alarm set for the old
    // generation would replace the one a new start armed.
    std::lock_guard guard(lock_);
    if (generation == generation_)
        worker_.setAlarm(origin_ + period_ * next_, [this, generation] { fire(generation); });
}

} // namespace tvx
