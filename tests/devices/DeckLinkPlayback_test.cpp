// Scheduled playback on the simulated clocked device: what goes on the wire,
// a fill too slow for the frame rate, and stopping while the driver is still
// inside a completion.
#include "SimulatedDeckLinkSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <utility>
#include <mutex>
#include <thread>
#include <vector>

using namespace tvx;
using dlb::SimulatedOutputDriver;

namespace {

constexpr std::uint32_t hi59 = dlb::fourcc("Hi59");

// Paints every frame one colour with a frame number in its first pixel, and
// sleeps as long as told first.
struct CountingFill {
    std::atomic<int> sleepMs{0};
    std::atomic<std::uint32_t> count{0};
    static void fill(void *context, void *bytes, std::int32_t width, std::int32_t height, std::int32_t rowBytes)
    {
        auto *self = static_cast<CountingFill *>(context);
        if (const int ms = self->sleepMs.load(); ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        auto *p = static_cast<std::uint8_t *>(bytes);
        for (int y = 0; y < height; y += height - 1) {
            auto *row = reinterpret_cast<std::uint32_t *>(p + size_t(y) * size_t(rowBytes));
            for (int x = 0; x < width; ++x)
                row[x] = 0x80402010u;  // B 0x10, G 0x20, R 0x40, A 0x80
        }
        const std::uint32_t n = ++self->count;
        std::memcpy(p, &n, 3);  // B, G, R of the first pixel
    }
};

// The frame numbers as they go on the wire.
struct WireLog {
    std::mutex lock;
    std::vector<std::uint32_t> numbers;
    void attach(dlb::SimulatedOutput &output)
    {
        output.setOnShow([this](dlb::VideoFrame &frame, double) {
            std::uint32_t n = 0;
            std::memcpy(&n, frame.bytes(), 3);
            std::lock_guard guard(lock);
            numbers.push_back(n);
        });
    }
    std::vector<std::uint32_t> take()
    {
        std::lock_guard guard(lock);
        return std::exchange(numbers, {});
    }
};

// Starts playback on the first output, filled by `fill`; the driver's reason
// when it refuses.
::testing::AssertionResult started(CountingFill &fill, std::uint32_t mode = hi59, int keyMode = 0)
{
    char error[512] = {};
    if (dlb_start(0, mode, keyMode, &CountingFill::fill, &fill, error, sizeof error) == 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << error;
}

std::uint64_t lateFrames()
{
    std::uint64_t late = 0;
    dlb_get_stats(&late, nullptr, nullptr);
    return late;
}

} // namespace

TEST(DeckLinkPlayback, KeyedOutputCarriesTheFillAndItsAlphaAsKey)
{
    for (const int keyMode : {0, 1}) {
        CountingFill fill;
        test::SimulatedDeckLink sim;
        ASSERT_EQ(dlb_refresh_devices(), 2);
        ASSERT_TRUE(started(fill, hi59, keyMode));
        const auto output = sim.driver->output(0);
        EXPECT_TRUE(output->keyerOn());
        EXPECT_EQ(output->keyerExternal(), keyMode == 0);
        ASSERT_TRUE(test::waitFor([&] { return output->shownFrames() > 5; }));
        const dlb::WirePicture picture = output->lastPicture();
        ASSERT_EQ(picture.pixelFormat, dlb::kPixelBGRA);
        ASSERT_EQ(picture.width, 1920);
        const size_t last = picture.fill.size() - 4;
        EXPECT_EQ(picture.fill[last], 0x10);
        EXPECT_EQ(picture.fill[last + 2], 0x40);
        EXPECT_EQ(picture.fill[last + 3], 0x80);
        ASSERT_EQ(picture.key.size(), picture.fill.size());
        EXPECT_EQ(picture.key[last], 0x80) << "key grey = fill alpha";
        EXPECT_EQ(picture.key[last + 3], 0xff);
        dlb_stop();
        EXPECT_FALSE(output->keyerOn());
        EXPECT_EQ(output->framesAlive(), 0);
    }
}

// A picture is rendered only when a slot in the device frees up, so it goes
// on the wire at most three frames after the newest render: the device holds
// the latency, no queue of finished pictures waits in front of it.
TEST(DeckLinkPlayback, PicturesAreRenderedJustInTime)
{
    CountingFill fill;
    std::atomic<int> ahead{0};
    test::SimulatedDeckLink sim;
    dlb_refresh_devices();
    ASSERT_TRUE(started(fill));
    const auto output = sim.driver->output(0);
    output->setOnShow([&](dlb::VideoFrame &frame, double) {
        std::uint32_t n = 0;
        std::memcpy(&n, frame.bytes(), 3);
        ahead = std::max(ahead.load(), int(fill.count.load()) - int(n));
    });
    // A late fill sends the last picture again, so frames on the wire alone
    // do not mean renders: both are waited for.
    ASSERT_TRUE(test::waitFor([&] { return output->shownFrames() > 20 && fill.count.load() >= 20; }));
    dlb_stop();
    EXPECT_LE(ahead.load(), 3) << "rendered ahead of the picture on the wire";
    EXPECT_GE(fill.count.load(), 20u);
}

// A fill slower than the frame rate never leaves the wire empty: the last
// picture goes out again and the late counter rises; once the fill is fast
// again every frame is new and the counter stays. While the fill is fast the
// device waits for two frames scheduled ahead, so a busy machine's pauses
// make no frame late: only the slow fill does.
TEST(DeckLinkPlayback, SlowFillRepeatsTheLastPictureAndRecovers)
{
    // Both outlive the playback: the output's threads use them until the
    // driver stops, when `sim` goes.
    WireLog wire;
    CountingFill fill;
    test::SimulatedDeckLink sim;
    const auto output = sim.driver->output(0);
    output->setPaced(2);
    dlb_refresh_devices();
    ASSERT_TRUE(started(fill));
    wire.attach(*output);
    ASSERT_TRUE(test::waitFor([&] { return output->shownFrames() > 10; }));
    EXPECT_EQ(lateFrames(), 0u);

    output->setPaced(0);
    fill.sleepMs = 40;
    wire.take();
    const std::uint64_t before = output->shownFrames();
    ASSERT_TRUE(test::waitFor([&] { return output->shownFrames() > before + 30; }));
    const std::vector<std::uint32_t> slow = wire.take();
    int repeats = 0;
    for (size_t i = 1; i < slow.size(); ++i)
        repeats += slow[i] == slow[i - 1];
    EXPECT_GT(repeats, 0) << "the last picture went out again";
    const std::uint64_t lateWhileSlow = lateFrames();
    EXPECT_GT(lateWhileSlow, 0u);
    // A picture on the wire and, beside the copy of a repeat in progress,
    // at least one more scheduled.
    // Looked at until seen, so a loaded machine's pause of the completion
    // thread does not read as a device run dry; the bound is for a hang only.
    std::uint32_t buffered = 0;
    test::waitFor([&] {
        dlb_get_stats(nullptr, nullptr, &buffered);
        return buffered >= 1;
    });
    EXPECT_GE(buffered, 1u) << "the device never ran dry";

    fill.sleepMs = 0;
    output->setPaced(2);
    // What the slow fill had in hand drains, and the repeats already
    // scheduled (up to four frames ahead) leave the wire.
    const std::uint64_t settled = output->shownFrames() + 12;
    ASSERT_TRUE(test::waitFor([&] { return output->shownFrames() > settled; }));
    const std::uint64_t lateAfter = lateFrames();
    wire.take();
    const std::uint64_t from = output->shownFrames();
    ASSERT_TRUE(test::waitFor([&] { return output->shownFrames() > from + 20; }));
    const std::vector<std::uint32_t> fast = wire.take();
    std::string seen;
    for (std::uint32_t n : fast)
        seen += std::to_string(n) + " ";
    for (size_t i = 1; i < fast.size(); ++i)
        EXPECT_GT(fast[i], fast[i - 1]) << "every frame new again: " << seen;
    EXPECT_EQ(lateFrames(), lateAfter) << "recovered";
    std::uint64_t dropped = 1;
    dlb_get_stats(nullptr, &dropped, nullptr);
    EXPECT_EQ(dropped, 0u);
}

// The output frees its frames only once no driver thread is inside a
// completion, however long that takes.
TEST(DeckLinkPlayback, StopWaitsForCompletionsInFlight)
{
    CountingFill fill;
    test::SimulatedDeckLink sim;
    dlb_refresh_devices();
    ASSERT_TRUE(started(fill, dlb::fourcc("hp50"), 2));
    const auto output = sim.driver->output(0);
    ASSERT_TRUE(test::waitFor([&] { return output->shownFrames() > 3; }));
    SimulatedOutputDriver::Faults slow;
    slow.scheduleDelayMs = 700;
    sim.driver->setFaults(0, slow);
    ASSERT_TRUE(test::waitFor([&] { return output->schedulesInFlight() > 0; }));
    dlb_stop();
    EXPECT_EQ(output->schedulesInFlight(), 0);
    EXPECT_EQ(output->framesAlive(), 0);
    EXPECT_FALSE(output->playing());
}
