// One minute of 1080i59.94 on the simulated clocked device: every frame on
// time, none late or dropped. The fill stamps a frame number and keeps up
// with the rate on any machine; what the renderer costs per frame is measured
// by the SDI benchmark. A long real-time run, labelled "long".
#include "SimulatedDeckLinkSupport.h"

#include <gtest/gtest.h>

#include <QThread>

#include <cstring>

using namespace tvx;

namespace {
std::atomic<std::uint32_t> filled{0};
void fill(void *, void *bytes, std::int32_t width, std::int32_t height, std::int32_t rowBytes)
{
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
    char error[512] = {};
    ASSERT_EQ(dlb_start(0, dlb::fourcc("Hi59"), 0, &fill, nullptr, error, sizeof error), 1) << error;
    const auto output = sim.driver->output(0);
    std::vector<std::uint32_t> wire;
    std::mutex lock;
    output->setOnShow([&](dlb::VideoFrame &frame, double) {
        std::uint32_t n = 0;
        std::memcpy(&n, frame.bytes(), 4);
        std::lock_guard guard(lock);
        wire.push_back(n);
    });
    QThread::sleep(60);
    std::uint64_t late = 1, dropped = 1;
    std::uint32_t buffered = 0;
    dlb_get_stats(&late, &dropped, &buffered);
    const std::uint64_t shown = output->shownFrames();
    dlb_stop();
    EXPECT_EQ(late, 0u);
    EXPECT_EQ(dropped, 0u);
    // Four frames in the device, one of them on the wire and at most one
    // just completed and being replaced.
    EXPECT_GE(buffered, 2u) << "the pre-roll stayed in the device";
    EXPECT_NEAR(double(shown), 60 * 29.97, 30) << "frames at the mode's rate";
    std::lock_guard guard(lock);
    int repeated = 0;
    for (size_t i = 1; i < wire.size(); ++i)
        repeated += wire[i] <= wire[i - 1];
    EXPECT_EQ(repeated, 0) << "a new picture every frame";
}
