#pragma once

// Holds every opening on the stream engine's opening thread (or whatever
// else runs its hook, an encode) until let go.
// The hook shares the holder's state and the holder lets go when it goes, so
// a test that gives up leaves no opening waiting on what it has freed.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace tvx::test {

class HeldOpening {
public:
    HeldOpening() = default;
    ~HeldOpening() { release(); }
    HeldOpening(const HeldOpening &) = delete;
    HeldOpening &operator=(const HeldOpening &) = delete;

    std::function<void()> hook() const
    {
        return [state = state_] {
            std::unique_lock guard(state->lock);
            ++state->entered;
            state->changed.notify_all();
            state->changed.wait(guard, [&] { return state->released; });
        };
    }
    // Openings that have reached the hook so far.
    int entered() const
    {
        std::lock_guard guard(state_->lock);
        return state_->entered;
    }
    // However long a busy machine takes to reach the hook.
    bool waitEntered(int count) const
    {
        std::unique_lock guard(state_->lock);
        return state_->changed.wait_for(guard, std::chrono::minutes(2), [&] { return state_->entered >= count; });
    }
    // Lets every opening through, from now on.
    void release() { setReleased(true); }
    // Later openings wait again.
    void hold() { setReleased(false); }

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        int entered = 0;
        bool released = false;
    };

    void setReleased(bool released)
    {
        std::lock_guard guard(state_->lock);
        state_->released = released;
        state_->changed.notify_all();
    }

    const std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace tvx::test
