/*
 * Feeds two held sample buffers through FFmpeg's "aac" encoder. New input is appended to both
 * buffers, cut into blocks of 1024 frames and sent one block at a time, and after each block the
 * packets that are ready are collected. samplesSent_ is the clock that stamps the blocks, and it
 * carries on when a failed encoder is reopened. Flushing comes last: it drains the encoder, after
 * which further input gives nothing.
 */
#include "streaming/AACEncoder.h"

#include "core/FiniteSamples.h"
#include "streaming/FFmpegLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <algorithm>

namespace tvx {

namespace {
constexpr int kPacketFrames = 1024;
}

const QByteArray &AACEncoder::audioSpecificConfig()
{
    // Never destroyed: an RTMP thread may still send it while exit destroys
    // the static objects.
    static const auto *config = new QByteArray(QByteArray::fromHex("1190"));
    return *config;
}

std::unique_ptr<AACEncoder> AACEncoder::create(int bitrate)
{
    routeFFmpegLog();
    std::unique_ptr<AACEncoder> encoder(new AACEncoder(bitrate));
    // open() can stop halfway; destroying the object then runs close(), which frees whatever had
    // been allocated.
    if (!encoder->open())
        return nullptr;
    return encoder;
}

AACEncoder::AACEncoder(int bitrate) : bitrate_(bitrate) {}

AACEncoder::~AACEncoder() { close(); }

bool AACEncoder::open()
{
    const AVCodec *codec = avcodec_find_encoder_by_name("aac");
    if (!codec)
        return false;
    ctx_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!ctx_ || !frame_ || !packet_)
        return false;
    ctx_->sample_rate = 48000;
    ctx_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&ctx_->ch_layout, 2);
    ctx_->bit_rate = bitrate_;
    // One tick is one sample, so timestamps are plain sample counts.
    ctx_->time_base = {1, 48000};
    ctx_->profile = FF_PROFILE_AAC_LOW;
    // Muxers want the configuration out of band; the stream gets it the same way.
    ctx_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(ctx_, codec, nullptr) < 0)
        return false;
    frame_->format = AV_SAMPLE_FMT_FLTP;
    frame_->sample_rate = 48000;
    frame_->nb_samples = kPacketFrames;
    av_channel_layout_default(&frame_->ch_layout, 2);
    // The buffer is sized from the format, sample count and layout, so those must be set first.
    return av_frame_get_buffer(frame_, 0) >= 0;
}

void AACEncoder::close()
{
    // These calls accept null and reset the pointers to null, so close() works after a
    // half-finished open() and may run twice.
    avcodec_free_context(&ctx_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

std::vector<QByteArray> AACEncoder::encode(const float *left, int leftCount, const float *right, int rightCount)
{
    std::vector<QByteArray> out;
    // The shorter side limits the length, so neither pointer is read past its end.
    for (Packet &p : encodePackets(left, right, std::min(leftCount, rightCount)))
        out.push_back(std::move(p.data));
    return out;
}

std::vector<QByteArray> AACEncoder::encode(const std::vector<float> &left, const std::vector<float> &right)
{
    return encode(left.data(), int(left.size()), right.data(), int(right.size()));
}

std::vector<AACEncoder::Packet> AACEncoder::encodePackets(const float *left, const float *right, int frames)
{
    std::vector<Packet> out;
    if (frames < 1 || flushed_)
        return out;
    // Marks where the new samples begin; the earlier ones were cleaned when they came in.
    const size_t from = heldL_.size();
    heldL_.insert(heldL_.end(), left, left + frames);
    heldR_.insert(heldR_.end(), right, right + frames);
    // The encoder refuses a whole stream over one NaN.
    finitesamples::zeroNonFinite(heldL_.data() + from, size_t(frames));
    finitesamples::zeroNonFinite(heldR_.data() + from, size_t(frames));
    size_t used = 0;
    // With 500 samples held and 1700 new ones, two blocks use 2048 of the 2200 and 152 stay for
    // the next call.
    while (heldL_.size() - used >= size_t(kPacketFrames)) {
        // The encoder may still refer to the buffer of the previous block; this gives the frame
        // its own copy in that case.
        if (av_frame_make_writable(frame_) < 0)
            break;
        std::copy_n(heldL_.begin() + std::ptrdiff_t(used), kPacketFrames, reinterpret_cast<float *>(frame_->data[0]));
        std::copy_n(heldR_.begin() + std::ptrdiff_t(used), kPacketFrames, reinterpret_cast<float *>(frame_->data[1]));
        used += kPacketFrames;
        if (!sendFrame(kPacketFrames, out)) {
            // A failed encoder starts again clean; what it held is lost, but
            // its time goes on past the gap, so a file's sound stays in step.
            samplesSent_ += qint64(heldL_.size() - used) + kPacketFrames;
            close();
            heldL_.clear();
            heldR_.clear();
            open();
            return out;
        }
    }
    // Used samples are removed once at the end, not per block, so the remainder moves only once.
    heldL_.erase(heldL_.begin(), heldL_.begin() + std::ptrdiff_t(used));
    heldR_.erase(heldR_.begin(), heldR_.begin() + std::ptrdiff_t(used));
    return out;
}

bool AACEncoder::sendFrame(int frames, std::vector<Packet> &out)
{
    frame_->nb_samples = frames;
    frame_->pts = samplesSent_;
    if (!ctx_ || avcodec_send_frame(ctx_, frame_) < 0)
        return false;
    // The clock advances only after the encoder has accepted the frame, which itself carries the
    // time of its first sample.
    samplesSent_ += frames;
    return receive(out);
}

bool AACEncoder::receive(std::vector<Packet> &out)
{
    for (;;) {
        const int got = avcodec_receive_packet(ctx_, packet_);
        // One frame may yield no packet or several. EAGAIN means that the encoder wants more
        // input, and EOF that it is drained; both are normal ends.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return true;
        if (got < 0)
            return false;
        Packet p;
        // Copies the bytes, because packet_ is released and reused for the next one.
        p.data = QByteArray(reinterpret_cast<const char *>(packet_->data), packet_->size);
        p.pts = packet_->pts;
        p.duration = packet_->duration > 0 ? int(packet_->duration) : kPacketFrames;
        out.push_back(std::move(p));
        av_packet_unref(packet_);
    }
}

std::vector<AACEncoder::Packet> AACEncoder::flush()
{
    std::vector<Packet> out;
    if (flushed_ || !ctx_)
        return out;
    flushed_ = true;
    if (!heldL_.empty() && av_frame_make_writable(frame_) >= 0) {
        const int n = int(heldL_.size());
        // Clears old samples from the frame first: with 152 samples held, 872 zeros follow them,
        // while nb_samples tells the encoder that 152 are real.
        std::fill_n(reinterpret_cast<float *>(frame_->data[0]), kPacketFrames, 0.0f);
        std::fill_n(reinterpret_cast<float *>(frame_->data[1]), kPacketFrames, 0.0f);
        std::copy_n(heldL_.begin(), n, reinterpret_cast<float *>(frame_->data[0]));
        std::copy_n(heldR_.begin(), n, reinterpret_cast<float *>(frame_->data[1]));
        sendFrame(n, out);
        heldL_.clear();
        heldR_.clear();
    }
    // A null frame switches the encoder to draining, so receive() then gets the packets it was
    // still holding back.
    if (avcodec_send_frame(ctx_, nullptr) >= 0)
        receive(out);
    return out;
}

} // namespace tvx
