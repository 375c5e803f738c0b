/*
 * Decodes a whole sound file into planar float samples held in memory, through FFmpeg's demuxer,
 * decoder and resampler. One Decoding object serves one file: open sets up the chain, run pulls
 * every packet through it, and take hands over the result, in that order. Each decoded frame
 * passes through the resampler, which converts sample format, rate and channel count in one step
 * and appends to the result. Failures travel back as a sentence for the operator instead of an
 * error code.
 */
#include "audio/AudioFileDecoder.h"

#include "core/FileError.h"
#include "core/FiniteSamples.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <memory>

namespace tvx {

namespace {

// Only error codes that fileerror recognises as file trouble get their own wording; the rest, such
// as AVERROR_INVALIDDATA for unusable content, are meant for the general sentence.
QString reasonFor(int averror)
{
    // FFmpeg reports file errors as negated errno values.
    if (averror < 0 && fileerror::kindOf(-averror) != fileerror::Kind::other)
        return fileerror::fromErrno(-averror);
    return QStringLiteral("formato de áudio não reconhecido");
}

// FFmpeg's free functions take the address of a pointer and null it; here that is the parameter's
// own copy.
struct Closer {
    void operator()(AVFormatContext *f) const { avformat_close_input(&f); }
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
    void operator()(SwrContext *s) const { swr_free(&s); }
    void operator()(AVFrame *f) const { av_frame_free(&f); }
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
template <class T>
using Owned = std::unique_ptr<T, Closer>;

class Decoding {
public:
    std::optional<QString> open(const QString &path, int rate)
    {
        AVFormatContext *raw = nullptr;
        // Ownership passes to format_ only after success, since a failed avformat_open_input
        // leaves nothing to close.
        if (int r = avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr); r < 0)
            return reasonFor(r);
        format_.reset(raw);
        if (avformat_find_stream_info(format_.get(), nullptr) < 0)
            return reasonFor(AVERROR_INVALIDDATA);
        const AVCodec *codec = nullptr;
        stream_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec)
            return QStringLiteral("o arquivo não tem som");
        codec_.reset(avcodec_alloc_context3(codec));
        if (avcodec_parameters_to_context(codec_.get(), format_->streams[stream_]->codecpar) < 0
            || avcodec_open2(codec_.get(), codec, nullptr) < 0 || codec_->sample_rate <= 0)
            return reasonFor(AVERROR_INVALIDDATA);
        const int inChannels = codec_->ch_layout.nb_channels;
        // Mono stays mono and everything else becomes stereo, so a 5.1 file with 6 channels comes
        // out with 2.
        outChannels_ = inChannels == 1 ? 1 : 2;
        outRate_ = rate > 0 ? rate : codec_->sample_rate;
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, outChannels_);
        AVChannelLayout inLayout;
        if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || inChannels < 1)
            av_channel_layout_default(&inLayout, std::max(inChannels, 1));
        else
            av_channel_layout_copy(&inLayout, &codec_->ch_layout);
        SwrContext *swr = nullptr;
        const int r = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLTP, outRate_, &inLayout,
                                          codec_->sample_fmt, codec_->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        if (r < 0 || !swr)
            return reasonFor(AVERROR_INVALIDDATA);
        swr_.reset(swr);
        if (swr_init(swr_.get()) < 0)
            return reasonFor(AVERROR_INVALIDDATA);
        result_.channels.assign(size_t(outChannels_), {});
        result_.sampleRate = outRate_;
        return std::nullopt;
    }

    std::optional<QString> run()
    {
        Owned<AVPacket> packet(av_packet_alloc());
        Owned<AVFrame> frame(av_frame_alloc());
        // The end of the file and a read error both end the loop, so a damaged file still yields
        // what was decoded up to there.
        while (av_read_frame(format_.get(), packet.get()) >= 0) {
            // A packet the decoder rejects is skipped. Draining after each accepted packet keeps
            // the decoder ready to take the next.
            if (packet->stream_index == stream_ && avcodec_send_packet(codec_.get(), packet.get()) >= 0)
                drain(frame.get());
            av_packet_unref(packet.get());
        }
        // The null packet makes the decoder release frames it has held back. They must reach the
        // resampler before it is emptied in turn, or the end of the sound would be lost or out of
        // order.
        avcodec_send_packet(codec_.get(), nullptr);
        drain(frame.get());
        convert(nullptr, 0); // what the resampler still holds
        finitesamples::zeroNonFinite(result_.channels);
        if (result_.frames() == 0)
            return QStringLiteral("o arquivo não tem som");
        return std::nullopt;
    }

    DecodedAudio take() { return std::move(result_); }

private:
    void drain(AVFrame *frame)
    {
        while (avcodec_receive_frame(codec_.get(), frame) >= 0) {
            // extended_data, unlike data, also reaches the planes beyond the eighth of a planar
            // frame with many channels.
            convert(const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
            av_frame_unref(frame);
        }
    }

    // Appends one block to every channel; a null input with count 0 flushes the resampler.
    void convert(const uint8_t **in, int count)
    {
        // An upper bound that includes samples still inside the resampler, not the exact number to
        // come.
        const int room = swr_get_out_samples(swr_.get(), count);
        if (room <= 0)
            return;
        std::vector<uint8_t *> planes(static_cast<size_t>(outChannels_));
        std::vector<size_t> at(static_cast<size_t>(outChannels_));
        for (int c = 0; c < outChannels_; ++c) {
            std::vector<float> &dst = result_.channels[size_t(c)];
            at[size_t(c)] = dst.size();
            dst.resize(dst.size() + size_t(room));
            // Taken after the resize, which may have moved the channel's memory.
            planes[size_t(c)] = reinterpret_cast<uint8_t *>(dst.data() + at[size_t(c)]);
        }
        const int got = swr_convert(swr_.get(), planes.data(), room, in, count);
        // Cuts off the unused room: from 1000 samples with room for 1120 and 1114 delivered, the
        // channel goes to 2120 and back to 2114. An error counts as 0 and restores the old length.
        for (int c = 0; c < outChannels_; ++c)
            result_.channels[size_t(c)].resize(at[size_t(c)] + size_t(std::max(got, 0)));
    }

    Owned<AVFormatContext> format_;
    Owned<AVCodecContext> codec_;
    Owned<SwrContext> swr_;
    int stream_ = -1;
    int outChannels_ = 2;
    int outRate_ = 48000;
    DecodedAudio result_;
};

} // namespace

std::optional<DecodedAudio> AudioFileDecoder::decode(const QString &path, int rate, QString *error)
{
    Decoding decoding;
    std::optional<QString> failure = decoding.open(path, rate);
    if (!failure)
        failure = decoding.run();
    // error is written only on failure and may be null; on success it keeps its old content.
    if (failure) {
        if (error)
            *error = *failure;
        return std::nullopt;
    }
    return decoding.take();
}

} // namespace tvx
