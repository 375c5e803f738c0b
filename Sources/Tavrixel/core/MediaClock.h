#pragma once

#include <atomic>
#include <chrono>

// The media clock: monotonic seconds that every animation and fade runs on.
// Engines take a `MediaClock&` so tests can drive time by hand.
namespace tvx {

class MediaClock {
public:
    virtual ~MediaClock() = default;
    virtual double now() const = 0;

    // The process-wide steady clock.
    static MediaClock &system();
};

class SystemMediaClock final : public MediaClock {
public:
    double now() const override
    {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};

// A clock that moves only when told; for tests.
class ManualClock final : public MediaClock {
public:
    explicit ManualClock(double start = 1000.0) : t_(start) {}
    double now() const override { return t_.load(); }
    void set(double t) { t_.store(t); }
    void advance(double seconds) { t_.store(t_.load() + seconds); }

private:
    std::atomic<double> t_;
};

inline MediaClock &MediaClock::system()
{
    // Never destroyed: threads that are not stopped at exit still read it.
    static auto *clock = new SystemMediaClock;
    return *clock;
}

// The media-clock time now (CACurrentMediaTime's counterpart).
inline double mediaTime() { return MediaClock::system().now(); }

} // namespace tvx
