// How soon a picture the driver delivers can be read through
// CaptureHub::slot: from the start of the driver's callback to a reader on
// another thread seeing the new picture through the hub, for a DeckLink input
// at 1080p (4:2:2 converted in the callback) and at 320 x 180, and the
// hand-over alone (the slot store to the reader's sight).

#include "DeckLinkBridge/SimulatedDeckLink.h"
#include "devices/CaptureHub.h"
#include "devices/FrameSlot.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A reader spinning on the slot's frame count, as an engine tick would read
// it: it notes when it first sees each new count.
struct Reader {
    std::atomic<std::uint64_t> seenFrames{0};
    std::atomic<Clock::rep> seenAt{0};
    std::atomic<bool> quit{false};
    std::thread thread;

    explicit Reader(std::function<std::shared_ptr<tvx::FrameSlot>()> slotOf)
    {
        thread = std::thread([this, slotOf] {
            while (!quit) {
                const auto slot = slotOf();
                const std::uint64_t frames = slot ? slot->snapshot().frames : 0;
                if (frames > seenFrames.load(std::memory_order_relaxed)) {
                    seenAt.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
                    seenFrames.store(frames, std::memory_order_release);
                }
            }
        });
    }
    ~Reader()
    {
        quit = true;
        thread.join();
    }
    // Microseconds from `from` until the reader saw `frames`.
    double waitMicroseconds(Clock::time_point from, std::uint64_t frames)
    {
        while (seenFrames.load(std::memory_order_acquire) < frames) {
        }
        const auto at = Clock::time_point(Clock::duration(seenAt.load(std::memory_order_relaxed)));
        return std::chrono::duration<double, std::micro>(at - from).count();
    }
};

// A device that hands the session one prepared 4:2:2 frame whenever asked, on
// the asking thread, so the time starts exactly at the driver's callback.
class OneFrameDevice final : public dlb::Device, public dlb::DeviceInput {
public:
    OneFrameDevice(int width, int height)
        : picture_(dlb::SimulatedDevice::testPicture422(width, height, 1)), width_(width), height_(height)
    {
    }
    std::string displayName() override { return "Banco"; }
    std::shared_ptr<dlb::DeviceInput> input() override { return {shared_from_this_input()}; }
    bool supportsInputFormatDetection() override { return false; }
    void setCallback(std::shared_ptr<dlb::InputCallback> callback) override { callback_ = std::move(callback); }
    bool enableVideoInput(dlb::FourCC, dlb::FourCC, std::uint32_t) override { return true; }
    bool enableAudioInput(int, int, int) override { return true; }
    bool disableVideoInput() override { return true; }
    bool disableAudioInput() override { return true; }
    bool startStreams() override { return true; }
    bool stopStreams() override { return true; }
    bool pauseStreams() override { return true; }
    bool flushStreams() override { return true; }

    void fire()
    {
        dlb::VideoInputFrame frame{picture_.data(), width_, height_, (width_ + 1) / 2 * 4, dlb::kPixel2vuy, 0};
        callback_->videoInputFrameArrived(&frame, nullptr);
    }
    std::weak_ptr<OneFrameDevice> self;

private:
    std::shared_ptr<dlb::DeviceInput> shared_from_this_input() { return self.lock(); }
    std::vector<std::uint8_t> picture_;
    int width_, height_;
    std::shared_ptr<dlb::InputCallback> callback_;
};

class OneDeviceDriver final : public dlb::Driver {
public:
    explicit OneDeviceDriver(std::shared_ptr<dlb::Device> d) : device_(std::move(d)) {}
    std::vector<std::shared_ptr<dlb::Device>> devices() override { return {device_}; }

private:
    std::shared_ptr<dlb::Device> device_;
};

void deckLinkToSlot(benchmark::State &state, int width, int height)
{
    auto device = std::make_shared<OneFrameDevice>(width, height);
    device->self = device;
    dlb::setDriver(std::make_shared<OneDeviceDriver>(device));
    tvx::CaptureHub hub([](const QString &, const std::vector<std::vector<float>> &) {});
    tvx::VideoSource source;
    source.kind = tvx::VideoSourceKind::decklink;
    source.deviceID = QStringLiteral("Banco");
    hub.reconcile({source}, {});
    const auto slot = hub.slot(source);
    if (!slot) {
        state.SkipWithError("no slot");
        return;
    }
    // The reader asks the hub for the slot each time, as the engine's tick does.
    Reader reader([&hub, source] { return hub.slot(source); });
    std::vector<double> micros;
    for (auto _ : state) {
        const std::uint64_t next = slot->frames() + 1;
        const auto start = Clock::now();
        device->fire(); // the driver's callback, on this thread
        const double us = reader.waitMicroseconds(start, next);
        micros.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    hub.stopAll();
    dlb::setDriver(nullptr);
}

void BM_DeckLink1080pToSlot(benchmark::State &state) { deckLinkToSlot(state, 1920, 1080); }
BENCHMARK(BM_DeckLink1080pToSlot)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_DeckLinkSmallToSlot(benchmark::State &state) { deckLinkToSlot(state, 320, 180); }
BENCHMARK(BM_DeckLinkSmallToSlot)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The callback alone: conversion into a pooled picture and the slot store.
void BM_DeckLink1080pCallback(benchmark::State &state)
{
    auto device = std::make_shared<OneFrameDevice>(1920, 1080);
    device->self = device;
    dlb::setDriver(std::make_shared<OneDeviceDriver>(device));
    tvx::CaptureHub hub([](const QString &, const std::vector<std::vector<float>> &) {});
    tvx::VideoSource source;
    source.kind = tvx::VideoSourceKind::decklink;
    source.deviceID = QStringLiteral("Banco");
    hub.reconcile({source}, {});
    for (auto _ : state)
        device->fire();
    hub.stopAll();
    dlb::setDriver(nullptr);
}
BENCHMARK(BM_DeckLink1080pCallback)->Unit(benchmark::kMicrosecond);

void BM_SlotHandOver(benchmark::State &state)
{
    auto slot = std::make_shared<tvx::FrameSlot>();
    Reader reader([slot] { return slot; });
    QImage picture(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> micros;
    for (auto _ : state) {
        const std::uint64_t next = slot->frames() + 1;
        const auto start = Clock::now();
        slot->set(picture);
        const double us = reader.waitMicroseconds(start, next);
        micros.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}
BENCHMARK(BM_SlotHandOver)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

TVX_BENCHMARK_MAIN();
