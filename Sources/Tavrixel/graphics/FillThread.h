#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace tvx {

// The thread that draws for callers that are not threads of Qt's global
// pool (PoolThread.h): a pool thread kept for the owner's lifetime, so Qt
// paints every fill of a draw on it instead of spreading it (one 1080p
// graphics frame: 0.3 ms kept on one thread, up to 1 ms spread, with a long
// tail under load). Threads that draw frames are best pool threads
// themselves: their work runs at once, with no hand-off.
class FillThread final {
public:
    FillThread();
    ~FillThread();
    FillThread(const FillThread &) = delete;
    FillThread &operator=(const FillThread &) = delete;

    // Runs `work` on the fill thread and returns when it is done; at once on
    // the calling thread when that is already one of the pool's. Callers
    // take turns (one piece of work at a time).
    void run(const std::function<void()> &work);

private:
    void loop();
    // At the program's exit: no draw starts after the one in progress.
    void abandon();

    std::mutex lock_;
    std::condition_variable changed_;
    // Guarded by lock_.
    const std::function<void()> *work_ = nullptr;
    unsigned long long asked_ = 0, done_ = 0;
    bool quit_ = false;
    bool abandoned_ = false;
    bool ended_ = false;
    unsigned long long ticket_ = 0; // its pool thread's
};

} // namespace tvx
