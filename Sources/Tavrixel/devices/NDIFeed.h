#pragma once

#include "devices/AudioSink.h"
#include "devices/CaptureError.h"
#include "devices/FrameSlot.h"
#include "devices/PicturePool.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

struct ndib_frame;

// One NDI source: a receive thread of its own ("tavrixel.ndi") copies every
// picture into the slot and hands the sound, at 48 kHz, to the sink.
namespace tvx {

class NDIFeed final : public std::enable_shared_from_this<NDIFeed> {
public:
    explicit NDIFeed(QString name);
    ~NDIFeed();
    NDIFeed(const NDIFeed &) = delete;
    NDIFeed &operator=(const NDIFeed &) = delete;

    // Fails with code 3 when the NDI runtime cannot be loaded.
    std::optional<CaptureError> start();
    // Returns once no sound can reach the sink any more; the thread ends
    // within one capture wait or retry pause, keeping the feed alive until then.
    void stop();
    // Waits for the receive thread of a stopped feed to end, so nothing runs
    // inside the NDI runtime once its owner is gone. Not from that thread.
    void join();

    void setSink(AudioSink sink);
    int channelCount() const { return channelCount_.load(); }
    bool running() const;

    const QString &name() const { return name_; }
    const QString &key() const { return key_; }
    const std::shared_ptr<FrameSlot> &slot() const { return slot_; }

    // Handled on the receive thread; public for tests.
    void picture(const ndib_frame &frame);
    void audio(const ndib_frame &frame);

private:
    void receive();

    std::shared_ptr<FrameSlot> slot_ = std::make_shared<FrameSlot>();
    QString key_;
    QString name_;
    mutable std::mutex lock_; // guards sink_, running_ and stopped_
    std::mutex sinkCall_;     // held while the sink runs, so stop() can wait for it
    AudioSink sink_;
    bool running_ = false;
    bool stopped_ = false;
    PicturePool pool_; // receive thread only
    std::atomic<int> channelCount_{2};
    std::thread thread_; // the owner's thread only
};

} // namespace tvx
