#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace tvx {

// Qt's raster engine splits a large fill over its global thread pool and
// waits for the pieces, unless the painting thread is one of that pool's
// own. For a broadcast frame the hand-offs cost far more than they save
// (one 1080p graphics frame: 0.3 ms kept on one thread, up to 1 ms spread,
// with a long tail under load), and every output's render would contend for
// the same pool. A fill thread is a thread the pool counts as its own, kept
// for the owner's lifetime: work run on it paints every fill itself.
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

    std::mutex lock_;
    std::condition_variable changed_;
    // Guarded by lock_.
    const std::function<void()> *work_ = nullptr;
    unsigned long long asked_ = 0, done_ = 0;
    bool quit_ = false;
    bool ended_ = false;
};

} // namespace tvx
