#include "devices/NDIFeed.h"

#include "NDIBridge/NDIBridge.h"
#include "devices/AudioResample.h"
#include "graphics/OutputConversion.h"

#include <pthread.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace tvx {

namespace {
constexpr std::uint32_t kCaptureWaitMs = 200;
constexpr auto kRetryPause = std::chrono::seconds(1);
} // namespace

NDIFeed::NDIFeed(QString name) : key_(QStringLiteral("ndi:") + name), name_(std::move(name)) {}

NDIFeed::~NDIFeed()
{
    // The receive thread may hold the last reference: it cannot wait for itself.
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }
}

void NDIFeed::join()
{
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

std::optional<CaptureError> NDIFeed::start()
{
    if (!ndib_load())
        return CaptureError{3, captureerror::ndiMissing};
    {
        std::lock_guard guard(lock_);
        if (running_)
            return std::nullopt;
        running_ = true;
        stopped_ = false;
    }
    join(); // the thread of an earlier run
    std::weak_ptr<NDIFeed> weak = weak_from_this();
    // The thread holds the feed until it ends; stop() does not wait for it, join() does.
    thread_ = std::thread([weak] {
        pthread_setname_np(pthread_self(), "tavrixel.ndi");
        if (auto self = weak.lock())
            self->receive();
    });
    return std::nullopt;
}

void NDIFeed::stop()
{
    {
        std::lock_guard guard(lock_);
        running_ = false;
        stopped_ = true;
    }
    // The owner of the sink may go once this returns.
    std::lock_guard wait(sinkCall_);
    slot_->clear();
}

bool NDIFeed::running() const
{
    std::lock_guard guard(lock_);
    return running_;
}

void NDIFeed::setSink(AudioSink sink)
{
    std::lock_guard guard(lock_);
    sink_ = std::move(sink);
}

void NDIFeed::receive()
{
    const QByteArray source = name_.toUtf8();
    ndib_receiver *receiver = nullptr;
    while (running()) {
        if (!receiver)
            receiver = ndib_recv_create(source.constData());
        if (!receiver) {
            // A source not yet on the network is tried again every second.
            const auto until = std::chrono::steady_clock::now() + kRetryPause;
            while (running() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        ndib_frame frame{};
        const int kind = ndib_recv_capture(receiver, &frame, kCaptureWaitMs);
        if (kind == 1)
            picture(frame);
        else if (kind == 2)
            audio(frame);
        ndib_recv_free(receiver);
    }
    ndib_recv_destroy(receiver);
}

void NDIFeed::picture(const ndib_frame &frame)
{
    const int w = frame.video_width, h = frame.video_height;
    if (w < 1 || h < 1 || qint64(w) * 4 > frame.video_stride || !frame.video_data)
        return;
    auto out = pool_.take(w, h);
    if (out.image.isNull())
        return;
    conversion::copyRows(frame.video_data, frame.video_stride, out.bits, int(out.bytesPerLine), h);
    // Stored under the feed's lock, so a stopped feed's slot stays empty.
    std::lock_guard guard(lock_);
    if (running_)
        slot_->set(std::move(out.image));
}

void NDIFeed::audio(const ndib_frame &frame)
{
    std::lock_guard call(sinkCall_);
    AudioSink sink;
    {
        std::lock_guard guard(lock_);
        if (stopped_)
            return;
        sink = sink_;
    }
    if (!sink || frame.audio_samples < 1 || frame.audio_channels < 1 || !frame.audio_data)
        return;
    // Channels that would overlap or run backwards are not read.
    if (frame.audio_channels > 1 && qint64(frame.audio_stride) < qint64(frame.audio_samples) * 4)
        return;
    const qsizetype stride = frame.audio_stride / 4;
    std::vector<std::vector<float>> channels;
    channels.reserve(frame.audio_channels);
    for (int j = 0; j < frame.audio_channels; ++j) {
        const float *s = frame.audio_data + j * stride;
        channels.emplace_back(s, s + frame.audio_samples);
    }
    if (frame.audio_rate >= 1 && std::abs(frame.audio_rate - 48000) > 1)
        for (auto &channel : channels)
            channel = AudioResample::linear(channel, frame.audio_rate, 48000.0);
    channelCount_ = frame.audio_channels;
    sink(key_, channels);
}

} // namespace tvx
