#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

class QTimer;

namespace tvx {

// A precise timer on a worker thread of its own: `tick` runs there at start
// and then every `interval` milliseconds. The thread lives as long as the
// object; the timer only between start and stop.
class WorkerTimer final {
public:
    WorkerTimer(const QString &threadName, int interval, std::function<void()> tick);
    // Stops the timer and ends the thread.
    ~WorkerTimer();
    WorkerTimer(const WorkerTimer &) = delete;
    WorkerTimer &operator=(const WorkerTimer &) = delete;

    // Starts the timer (first tick at once); false, doing nothing, while running.
    bool start();
    // Stops the timer, then runs `onWorker` on the worker; returns after a
    // tick that was running has ended. False, doing nothing, when stopped.
    bool stop(const std::function<void()> &onWorker = {});
    bool running() const { return running_.load(); }

private:
    const int interval_;
    const std::function<void()> tick_;
    QThread thread_;
    QObject *worker_ = nullptr; // lives on thread_; owns the timer
    QTimer *timer_ = nullptr;   // touched on the worker only
    std::atomic<bool> running_{false};
};

} // namespace tvx
