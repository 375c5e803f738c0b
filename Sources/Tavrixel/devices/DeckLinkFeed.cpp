/*
 * Runs one input of the DeckLink bridge and turns what its callbacks deliver into pictures and
 * sound. The static callbacks find the feed again through `context`, drop null data and pass the
 * rest to picture() or audio(). A picture is copied or converted into a pooled image, which then
 * replaces the one in the slot; a sound packet is split by channel and goes to the sink with the
 * feed's key.
 */
#include "devices/DeckLinkFeed.h"

#include "DeckLinkBridge/DeckLinkInputBridge.h"
#include "devices/InputConversion.h"
#include "graphics/OutputConversion.h"

#include <algorithm>

namespace tvx {

namespace {
// A 1280 x 720 picture is already striped, as the test is "fewer than"; 720 x 576 is converted on
// the callback thread alone.
constexpr qint64 kStripedPixels = 1280 * 720;
constexpr int kHelpers = 3;
} // namespace

DeckLinkFeed::DeckLinkFeed(int index, QString key) : key_(std::move(key)), index_(index) {}

DeckLinkFeed::~DeckLinkFeed() { stop(); }

std::optional<CaptureError> DeckLinkFeed::start()
{
    if (running_)
        return std::nullopt;
    char err[512] = {};
    if (!dlb_input_start(index_, 0, &DeckLinkFeed::onPicture, &DeckLinkFeed::onAudio, this, err, sizeof err))
        return CaptureError{3, QString::fromUtf8(err)};
    // Set only after success, so stop() does nothing after a refused start.
    running_ = true;
    return std::nullopt;
}

void DeckLinkFeed::stop()
{
    if (!running_)
        return;
    dlb_input_stop(index_); // after this no callback reaches `this`
    running_ = false;
    // Cleared after the bridge has stopped, or a late picture could fill the slot again.
    slot_->clear();
}

void DeckLinkFeed::setSink(AudioSink sink)
{
    std::lock_guard guard(lock_);
    sink_ = std::move(sink);
}

void DeckLinkFeed::onPicture(void *context, const void *data, std::int32_t width, std::int32_t height,
                             std::int32_t rowBytes, std::int32_t isBGRA)
{
    if (context && data)
        static_cast<DeckLinkFeed *>(context)->picture(static_cast<const uchar *>(data), width, height, rowBytes,
                                                      isBGRA == 1);
}

void DeckLinkFeed::onAudio(void *context, const std::int16_t *samples, std::int32_t frames, std::int32_t channels)
{
    if (context && samples)
        static_cast<DeckLinkFeed *>(context)->audio(samples, frames, channels);
}

void DeckLinkFeed::picture(const uchar *data, int width, int height, int rowBytes, bool bgra)
{
    if (width < 1 || height < 1)
        return;
    // A row shorter than the picture says is a broken frame, not one to read past.
    if (rowBytes < (bgra ? width * 4 : (width + 1) / 2 * 4))
        return;
    auto out = pool_.take(width, height);
    if (out.image.isNull())
        return;
    if (bgra)
        conversion::copyRows(data, rowBytes, out.bits, int(out.bytesPerLine), height);
    else if (qint64(width) * height < kStripedPixels)
        conversion::uyvyToBgra(data, rowBytes, out.bits, int(out.bytesPerLine), width, height);
    else {
        // HD and larger in stripes, so the picture is in the slot well within a millisecond or two.
        if (!stripes_)
            stripes_ = std::make_unique<StripeWorkers>(kHelpers, "tavrixel.dlconv");
        uchar *bits = out.bits;
        const int dstStride = int(out.bytesPerLine);
        // The stripes meet without gap or overlap: with 1080 rows and a count of 4, stripe 1 takes
        // rows 270 to 539. They use the driver's memory and locals of this call, so run() has to
        // finish them before it returns.
        stripes_->run([&](int stripe, int count) {
            conversion::uyvyToBgraRows(data, rowBytes, bits, dstStride, width, height * stripe / count,
                                       height * (stripe + 1) / count);
        });
    }
    slot_->set(std::move(out.image));
}

void DeckLinkFeed::audio(const std::int16_t *samples, int frames, int channels)
{
    AudioSink sink;
    {
        // Copied under the lock but called outside it, so a slow sink does not hold up setSink().
        // A packet already under way may still reach the old sink.
        std::lock_guard guard(lock_);
        sink = sink_;
    }
    if (!sink || frames < 1 || channels < 1)
        return;
    std::vector<std::vector<float>> out(channels, std::vector<float>(frames));
    // Samples are interleaved: in stereo, frame 2 of channel 1 is sample 5. The scale maps -32768
    // to -1.0 and 32767 to just under 1.0.
    for (int i = 0; i < frames; ++i)
        for (int j = 0; j < channels; ++j)
            out[j][i] = samples[qsizetype(i) * channels + j] * (1.0f / 32768.0f);
    sink(key_, out);
}

} // namespace tvx
