#pragma once

#include "devices/AudioSink.h"
#include "devices/CaptureError.h"
#include "devices/FrameSlot.h"
#include "devices/PicturePool.h"
#include "devices/StripeWorkers.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

// One DeckLink input: every picture becomes BGRA in the feed's slot (4:2:2
// through the BT.709 matrix), every sound packet 48 kHz float channels for
// the sink while a mixer channel uses the input.
namespace tvx {

class DeckLinkFeed final {
public:
    DeckLinkFeed(int index, QString key);
    ~DeckLinkFeed();
    DeckLinkFeed(const DeckLinkFeed &) = delete;
    DeckLinkFeed &operator=(const DeckLinkFeed &) = delete;

    // Nothing when already running; a refusal carries the bridge's own text (code 3).
    std::optional<CaptureError> start();
    // Returns once no driver callback is inside the feed; the slot is emptied.
    void stop();
    bool running() const { return running_; }

    // None while no mixer channel uses the input; switched without a restart.
    void setSink(AudioSink sink);

    int index() const { return index_; }
    const QString &key() const { return key_; }
    const std::shared_ptr<FrameSlot> &slot() const { return slot_; }

    // The bridge's callbacks, on the driver's thread.
    static void onPicture(void *context, const void *data, std::int32_t width, std::int32_t height,
                          std::int32_t rowBytes, std::int32_t isBGRA);
    static void onAudio(void *context, const std::int16_t *samples, std::int32_t frames, std::int32_t channels);

private:
    void picture(const uchar *data, int width, int height, int rowBytes, bool bgra);
    void audio(const std::int16_t *samples, int frames, int channels);

    std::shared_ptr<FrameSlot> slot_ = std::make_shared<FrameSlot>();
    QString key_;
    int index_;
    std::mutex lock_; // guards sink_
    AudioSink sink_;
    PicturePool pool_; // touched only by the driver's callback thread
    std::unique_ptr<StripeWorkers> stripes_; // made with the first large picture
    bool running_ = false;
};

} // namespace tvx
