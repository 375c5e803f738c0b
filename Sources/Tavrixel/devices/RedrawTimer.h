#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class QThread;

namespace tvx {

// Calls a function at a fixed rate on a worker thread of its own, against a
// steady clock with no drift. A tick that runs long makes the ticks it
// overran be skipped, never queued.
class RedrawTimer final {
public:
    RedrawTimer(const QString &threadName, double fps, std::function<void()> tick);
    ~RedrawTimer();  // stops and waits for the running tick
    RedrawTimer(const RedrawTimer &) = delete;
    RedrawTimer &operator=(const RedrawTimer &) = delete;

    double fps() const { return fps_; }
    quint64 ticks() const { return ticks_.load(); }

private:
    void run();

    double fps_;
    std::function<void()> tick_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::atomic<quint64> ticks_{0};
    QThread *thread_ = nullptr;
};

} // namespace tvx
