#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A few helper threads that share one piece of work with the calling thread,
// in stripes, and return when all are done. Made once per feed, so a picture
// costs no thread start.
namespace tvx {

class StripeWorkers final {
public:
    explicit StripeWorkers(int helpers, const char *threadName);
    ~StripeWorkers();
    StripeWorkers(const StripeWorkers &) = delete;
    StripeWorkers &operator=(const StripeWorkers &) = delete;

    // Calls work(i, count) once for every stripe i in [0, count), count =
    // helpers + 1, each on whichever thread takes it first; one thread may
    // run several stripes, one after the other.
    void run(const std::function<void(int stripe, int count)> &work);

private:
    void loop();
    void runStripes(std::unique_lock<std::mutex> &lock);

    std::mutex lock_;
    std::condition_variable start_, done_;
    const std::function<void(int, int)> *work_ = nullptr;
    unsigned long generation_ = 0;
    int next_ = 0;    // the next stripe not yet taken
    int pending_ = 0; // stripes not yet finished
    bool quit_ = false;
    std::vector<std::thread> threads_;
};

} // namespace tvx
