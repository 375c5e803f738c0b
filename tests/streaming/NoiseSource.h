/*
 * Feeds a FrameSlot from its own thread for as long as the object lives. The constructor draws
 * thirty pictures before starting the thread, which then cycles through them without a lock
 * because they no longer change. Destruction stops and joins it.
 */
#pragma once

// Pictures of fresh noise at 30 frames a second into a frame slot, so an
// encoder needs its whole rate.

#include "devices/FrameSlot.h"

#include <QImage>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace tvx::test {

class NoiseSource {
public:
    NoiseSource(int width, int height)
    {
        // The fixed seed gives the same pictures on every run.
        std::mt19937 rng(7);
        for (int i = 0; i < 30; ++i) {
            QImage im(width, height, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < height; ++y) {
                auto *row = reinterpret_cast<quint32 *>(im.scanLine(y));
                for (int x = 0; x < width; ++x)
                    row[x] = 0xff000000u | (rng() & 0xffffffu);
            }
            pictures_.push_back(im);
        }
        thread_ = std::thread([this] {
            auto due = std::chrono::steady_clock::now();
            for (size_t n = 0; !stop_; ++n) {
                slot->set(pictures_[n % pictures_.size()]);
                // The due time advances by a fixed step from the start, so time spent in set does
                // not add up as drift.
                due += std::chrono::microseconds(33333);
                std::this_thread::sleep_until(due);
            }
        });
    }
    ~NoiseSource()
    {
        // The flag must be set before the join; the thread sees it after its current sleep,
        // normally within one frame period.
        stop_ = true;
        thread_.join();
    }
    NoiseSource(const NoiseSource &) = delete;
    NoiseSource &operator=(const NoiseSource &) = delete;

    const std::shared_ptr<FrameSlot> slot = std::make_shared<FrameSlot>();

private:
    std::vector<QImage> pictures_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace tvx::test
