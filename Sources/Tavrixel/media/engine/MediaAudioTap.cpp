/*
 * Brings decoded audio blocks to 48 kHz planar float and pushes them to the shared audio router.
 * Each block goes through process(), which asks audioMix() for a converter, resamples, zeroes
 * non-finite samples, applies the volume and pushes. The converter is kept from block to block
 * because it holds samples back between calls, and is rebuilt only when the shape of the input
 * changes. reset() drops it, so the next block starts with a new one.
 */
#include "media/engine/MediaAudioTap.h"

#include "audio/AudioRouter.h"
#include "core/FiniteSamples.h"
#include "media/engine/MediaPlayer.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <vector>

namespace tvx {

namespace {
constexpr int kMixerRate = 48000;

// Layouts of any other order give 0, so among those only the channel count can show a change.
quint64 maskOf(const AVChannelLayout &layout)
{
    return layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
}
} // namespace

MediaAudioTap::MediaAudioTap(QString key) : key_(std::move(key)) {}

MediaAudioTap::~MediaAudioTap() { swr_free(&mix_); }

void MediaAudioTap::attach(MediaPlayer &player, const QString &key)
{
    if (!player.hasAudio())
        return;
    player.setTap(std::make_shared<MediaAudioTap>(key));
}

bool MediaAudioTap::audioMix(const AVFrame *f)
{
    const quint64 mask = maskOf(f->ch_layout);
    // A failed build leaves mix_ null, so the next block tries again even when its shape is the
    // same.
    if (mix_ && f->format == inFormat_ && f->sample_rate == inRate_ && f->ch_layout.nb_channels == inChannels_ &&
        mask == inMask_)
        return true;
    swr_free(&mix_);
    inFormat_ = f->format;
    inRate_ = f->sample_rate;
    inChannels_ = f->ch_layout.nb_channels;
    inMask_ = mask;
    if (inRate_ <= 0 || inChannels_ <= 0)
        return false;
    AVChannelLayout in{};
    // An unstated or invalid layout is replaced by the default for its channel count: six channels
    // are read as 5.1.
    if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&f->ch_layout) == 0)
        av_channel_layout_default(&in, inChannels_);
    else
        av_channel_layout_copy(&in, &f->ch_layout);
    // Never more than two, which process() relies on for its two-entry output array.
    outChannels_ = inChannels_ == 1 ? 1 : 2;
    AVChannelLayout out{};
    av_channel_layout_default(&out, outChannels_);
    const int r = swr_alloc_set_opts2(&mix_, &out, AV_SAMPLE_FMT_FLTP, kMixerRate, &in,
                                      AVSampleFormat(inFormat_), inRate_, 0, nullptr);
    // The converter has its own copies of both layouts by now, so these go on success and failure
    // alike.
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (r < 0 || !mix_ || swr_init(mix_) < 0) {
        swr_free(&mix_);
        return false;
    }
    return true;
}

void MediaAudioTap::reset()
{
    swr_free(&mix_);
    inFormat_ = -1;
}

void MediaAudioTap::process(const AVFrame *f, float volume, int first, int count)
{
    if (!f || f->nb_samples < 1 || first < 0 || first >= f->nb_samples || !audioMix(f))
        return;
    // The count is cut to what the block still holds: with 1024 samples, first 1000 and count 100,
    // 24 are converted.
    if (count < 1 || count > f->nb_samples - first)
        count = f->nb_samples - first;
    const auto sampleFormat = AVSampleFormat(f->format);
    const bool planar = av_sample_fmt_is_planar(sampleFormat);
    // Bytes from one sample to the next within a plane: 16-bit stereo gives 4 interleaved but 2
    // planar.
    const int bytes = av_get_bytes_per_sample(sampleFormat) * (planar ? 1 : inChannels_);
    const int planes = planar ? inChannels_ : 1;
    std::vector<const uint8_t *> in(static_cast<size_t>(planes));
    // extended_data reaches every plane, while data stops at eight.
    for (int p = 0; p < planes; ++p)
        in[size_t(p)] = f->extended_data[p] + size_t(first) * size_t(bytes);
    // An upper bound that includes samples held back earlier, so the output cannot overrun the
    // planes.
    const int capacity = swr_get_out_samples(mix_, count);
    if (capacity < 1)
        return;
    std::vector<std::vector<float>> planesOut(size_t(outChannels_), std::vector<float>(size_t(capacity), 0.0f));
    uint8_t *out[2] = {nullptr, nullptr};
    for (int c = 0; c < outChannels_; ++c)
        out[c] = reinterpret_cast<uint8_t *>(planesOut[size_t(c)].data());
    const int n = swr_convert(mix_, out, capacity, in.data(), count);
    // A short block may stay wholly inside the resampler; its sound comes out with a later one.
    if (n < 1)
        return;
    std::vector<AudioRouter::Buffer> buffers;
    // The sizes cover the full capacity; n tells how many samples are real.
    for (const std::vector<float> &p : planesOut)
        buffers.push_back({p.data(), int(p.size() * sizeof(float))});
    AudioRouter::BufferFormat format;
    format.sampleRate = kMixerRate;
    format.channelsPerFrame = outChannels_;
    format.bitsPerChannel = 32;
    format.isFloat = true;
    format.nonInterleaved = true;
    AudioRouter::Channels channels = AudioRouter::channels(buffers, n, format);
    finitesamples::zeroNonFinite(channels);
    if (volume < 1.0f)
        for (std::vector<float> &c : channels)
            for (float &s : c)
                s *= volume;
    AudioRouter::shared().push(key_, channels, kMixerRate);
}

} // namespace tvx
