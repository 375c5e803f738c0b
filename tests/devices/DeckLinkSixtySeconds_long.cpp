// One minute of 1080i59.94 on the simulated clocked device: every frame on
// time, none late or dropped. The fill stamps a frame number and keeps up
// with the rate on any machine; what the renderer costs per frame is measured
// by the SDI benchmark. A long real-time run, labelled "long".
//
// The device clock and the render thread run at real-time priority, yet a
// machine loaded past its cores can still keep one of them off the CPU for
// longer than the pre-roll covers. Such a stall is seen from the thread's own
// time on the run queue; only a frame it explains may go out late, and none
// may ever be dropped.
#include "SimulatedDeckLinkSupport.h"

#include <gtest/gtest.h>

#include <QThread>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <unistd.h>

using namespace tvx;

namespace {

constexpr double frame = 1001.0 / 30000.0;

// Wall time and the calling thread's total wait on the run queue, seconds.
struct Stamp {
    double at = 0;
    double queued = 0;
    pid_t thread = 0;
};

Stamp stamp()
{
    Stamp s;
    s.thread = gettid();
    s.at = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (std::FILE *f = std::fopen("/proc/thread-self/schedstat", "r")) {
        unsigned long long running = 0, waiting = 0;
        if (std::fscanf(f, "%llu %llu", &running, &waiting) == 2)
            s.queued = double(waiting) / 1e9;
        std::fclose(f);
    }
    return s;
}

struct Timeline {
    std::mutex lock;
    std::vector<Stamp> stamps;
    void add()
    {
        const Stamp s = stamp();
        std::lock_guard guard(lock);
        stamps.push_back(s);
    }
    // Frames that the thread's stalls on the run queue cost: a gap between
    // two of its steps longer than one and a half frames, spent mostly
    // waiting for a CPU.
    int stalledFrames(const char *name, std::ostringstream &told)
    {
        std::lock_guard guard(lock);
        int frames = 0;
        for (size_t i = 1; i < stamps.size(); ++i) {
            if (stamps[i].thread != stamps[i - 1].thread)
                continue;  // the pre-roll is filled by the caller
            const double gap = stamps[i].at - stamps[i - 1].at;
            const double queued = stamps[i].queued - stamps[i - 1].queued;
            if (gap < 1.5 * frame)
                continue;
            told << name << ": " << int(gap * 1000) << " ms between steps, " << int(queued * 1000)
                 << " ms of it waiting for a CPU\n";
            if (queued > gap - 1.5 * frame)
                frames += int(std::ceil(gap / frame));
        }
        return frames;
    }
};

std::atomic<std::uint32_t> filled{0};
Timeline renders;

void fill(void *, void *bytes, std::int32_t width, std::int32_t height, std::int32_t rowBytes)
{
    renders.add();
    const std::uint32_t n = ++filled;
    std::memset(bytes, 0x40, size_t(rowBytes) * 4);  // a stripe, cheap at any size
    std::memcpy(bytes, &n, 4);
    (void)width;
    (void)height;
}

} // namespace

TEST(DeckLinkSixtySeconds, PlaysAMinuteWithNoLateOrDroppedFrames)
{
    test::SimulatedDeckLink sim;
    ASSERT_EQ(dlb_refresh_devices(), 2);
    renders.stamps.reserve(4000);
    Timeline ticks;
    ticks.stamps.reserve(4000);
    std::vector<std::uint32_t> wire;
    wire.reserve(4000);
    std::mutex lock;
    const auto output = sim.driver->output(0);
    output->setOnShow([&](dlb::VideoFrame &frame, double) {
        ticks.add();
        std::uint32_t n = 0;
        std::memcpy(&n, frame.bytes(), 4);
        std::lock_guard guard(lock);
        wire.push_back(n);
    });
    char error[512] = {};
    ASSERT_EQ(dlb_start(0, dlb::fourcc("Hi59"), 0, &fill, nullptr, error, sizeof error), 1) << error;
    QThread::sleep(60);
    std::uint64_t late = 1, dropped = 1;
    std::uint32_t buffered = 0;
    dlb_get_stats(&late, &dropped, &buffered);
    const std::uint64_t shown = output->shownFrames();
    // A stall of the render thread may have just taken a frame from the
    // device: its pre-roll is judged once the thread has run again.
    std::uint64_t lateSince = 0, droppedSince = 0;
    const bool prerolled = test::waitFor([&] {
        dlb_get_stats(&lateSince, &droppedSince, &buffered);
        return buffered >= 2;
    });
    dlb_stop();
    output->setOnShow({});

    std::ostringstream told;
    const int excused = ticks.stalledFrames("device clock", told) + renders.stalledFrames("render thread", told);
    EXPECT_EQ(dropped, 0u);
    EXPECT_LE(late, std::uint64_t(excused)) << "late frames beyond the machine's stalls\n" << told.str();
    // Four frames in the device, one of them on the wire and at most one
    // just completed and being replaced.
    EXPECT_TRUE(prerolled) << "the pre-roll stayed in the device (" << buffered << " frames)";
    EXPECT_NEAR(double(shown), 60 * 29.97, 30) << "frames at the mode's rate";
    std::lock_guard guard(lock);
    int repeated = 0;
    for (size_t i = 1; i < wire.size(); ++i)
        repeated += wire[i] <= wire[i - 1];
    EXPECT_LE(repeated, excused) << "a new picture every frame the machine allowed\n" << told.str();
    if (!told.str().empty())
        std::printf("Stalls seen (late %llu, excused %d):\n%s", static_cast<unsigned long long>(late), excused,
                    told.str().c_str());
}
