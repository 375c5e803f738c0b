#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A worker thread that runs posted jobs one after another, in order. The
// encoders and the recorder each keep one, so the engine's ticks never wait
// on an encode or on the disk.
namespace tvx {

class SerialQueue final {
public:
    explicit SerialQueue(QString name);
    ~SerialQueue(); // runs what is queued, then joins
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    void post(std::function<void()> job);
    // Posts only while fewer than `maxPending` jobs wait or run; false when full.
    bool tryPost(std::function<void()> job, int maxPending);
    // True on the queue's own thread (a job asking about itself).
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }
    // Jobs posted and not finished yet (the running one included).
    int pending() const;
    // Blocks until every job posted before the call has run.
    void waitIdle();

private:
    void run();

    const QString name_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    int running_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace tvx
