#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace tvx {

// Runs `job(0)` … `job(count - 1)` on the calling thread and up to three
// more, each taking the next index not yet taken, and returns once all have
// run. A thread the system refuses leaves its share to the others; the
// threads are joined, which ThreadSanitizer sees.
template <typename Job>
void sideBySide(size_t count, const Job &job)
{
    std::atomic<size_t> next{0};
    const auto work = [&job, &next, count] {
        for (size_t i; (i = next.fetch_add(1)) < count;)
            job(i);
    };
    const size_t workers = std::min<size_t>(count, std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    std::vector<std::thread> threads;
    try {
        while (threads.size() + 1 < workers)
            threads.emplace_back(work);
    } catch (const std::system_error &) {
    }
    work();
    for (std::thread &thread : threads)
        thread.join();
}

} // namespace tvx
