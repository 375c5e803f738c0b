/*
 * Gives a streaming test both ends of an encode: pictures to feed in and ways to judge what came
 * out. testPattern draws the input; decodeEncoded (frames in memory) or decodeFile (a finished
 * file) turns the result back into Plane copies, which psnr compares with a reference. probe and
 * pictureTimes ask an external ffprobe instead, through runProgram, which blocks until the program
 * ends or times out. No state is kept between calls, and the planes handed back own their samples,
 * so they outlive the decoder that made them.
 */
#pragma once

// Test helpers: synthetic pictures and tones, decoding back with libavcodec,
// PSNR, and running ffprobe/ffmpeg.

#include "streaming/EncodedVideo.h"
#include "streaming/YuvPicture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tvx::test {

// A moving, textured picture: a gradient, a bright square that travels and a
// fixed noise texture, so the encoder has real work at any rate.
inline QImage testPattern(int width, int height, int index)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // The seed restarts on every call, so the noise is the same for each index and only the
    // gradient and the square change.
    std::uint32_t seed = 12345;
    // The remainder keeps the square wholly inside: at width 320 it is 64 wide and its left edge
    // stays below 256, so index 40 gives 280 % 256 = 24.
    const int boxX = (index * 7) % std::max(1, width - width / 5);
    const int boxY = (index * 3) % std::max(1, height - height / 5);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<std::uint32_t *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 27); // 0..31
            int r = (x * 255 / width + index) & 0xff;
            int g = (y * 255 / height) & 0xff;
            int b = ((x + y + index * 4) / 4) & 0xff;
            if (x >= boxX && x < boxX + width / 5 && y >= boxY && y < boxY + height / 5)
                r = g = b = 235;
            // Noise only brightens, so the sum is capped: 235 + 31 would be 266 and spill into the
            // neighbouring channel when packed.
            r = std::min(255, r + noise);
            g = std::min(255, g + noise);
            row[x] = 0xff000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
        }
    }
    return image;
}

// One 8-bit 4:2:0 picture with its rows packed tightly; u and v have half the width and half the
// height of y.
struct Plane {
    std::vector<std::uint8_t> y, u, v;
    int width = 0, height = 0;
};

inline Plane copyPlanes(const AVFrame *f)
{
    Plane p;
    p.width = f->width;
    p.height = f->height;
    // Copies row by row, because linesize may be larger than the visible width.
    auto grab = [&](int i, int w, int h, std::vector<std::uint8_t> &out) {
        out.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            std::copy_n(f->data[i] + y * f->linesize[i], w, out.begin() + std::ptrdiff_t(y) * w);
    };
    grab(0, f->width, f->height, p.y);
    grab(1, f->width / 2, f->height / 2, p.u);
    grab(2, f->width / 2, f->height / 2, p.v);
    return p;
}

// PSNR over all three planes, as x264 and ffmpeg report "Global"/"average".
inline double psnr(const Plane &a, const Plane &b)
{
    double sum = 0;
    size_t count = 0;
    // The loop runs over the sizes of a, so b must have the same dimensions. Each sample counts
    // once, which gives luma two thirds of the weight in 4:2:0.
    for (auto [x, y] : {std::pair{&a.y, &b.y}, std::pair{&a.u, &b.u}, std::pair{&a.v, &b.v}}) {
        for (size_t i = 0; i < x->size(); ++i) {
            const double d = double((*x)[i]) - double((*y)[i]);
            sum += d * d;
        }
        count += x->size();
    }
    const double mse = sum / double(count);
    // Identical pictures would divide by zero, so they score a fixed 100. Being one level off
    // everywhere gives an mse of 1, about 48.1 dB.
    return mse <= 0 ? 100.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Decodes length-prefixed frames with the record they came with.
inline std::vector<Plane> decodeEncoded(const std::vector<EncodedVideo> &frames, int *decodeErrors = nullptr,
                                        int *reorderDelay = nullptr)
{
    std::vector<Plane> out;
    // With no frames neither output pointer is written, so callers should initialise what they
    // pass.
    if (frames.empty())
        return out;
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    const QByteArray &avcC = frames.front().avcC;
    // The context frees its extradata with libav's own allocator, so it must come from av_mallocz.
    // The zeroed padding is required because libav's bit readers may read past the end.
    ctx->extradata = static_cast<std::uint8_t *>(av_mallocz(size_t(avcC.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
    std::copy_n(avcC.constData(), avcC.size(), ctx->extradata);
    ctx->extradata_size = int(avcC.size());
    // A single thread avoids the extra output delay of frame threading.
    ctx->thread_count = 1;
    avcodec_open2(ctx, codec, nullptr);
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    int errors = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            // Damaged pictures are counted but still returned; packets the decoder refuses add to
            // the same count.
            if (frame->decode_error_flags)
                ++errors;
            out.push_back(copyPlanes(frame));
            av_frame_unref(frame);
        }
    };
    for (const EncodedVideo &e : frames) {
        av_new_packet(pkt, int(e.data.size()));
        std::copy_n(e.data.constData(), e.data.size(), pkt->data);
        pkt->pts = pkt->dts = e.timestamp;
        if (avcodec_send_packet(ctx, pkt) < 0)
            ++errors;
        av_packet_unref(pkt);
        drain();
    }
    // has_b_frames is the decoder's reorder depth, read here after it has seen every packet and
    // before the context is freed.
    if (reorderDelay)
        *reorderDelay = ctx->has_b_frames;
    // A null packet starts the flush; without it, pictures still held for reordering would be
    // lost.
    avcodec_send_packet(ctx, nullptr);
    drain();
    if (decodeErrors)
        *decodeErrors = errors;
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return out;
}

// Decodes the first video stream of a file.
inline std::vector<Plane> decodeFile(const QString &path)
{
    std::vector<Plane> out;
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return out;
    avformat_find_stream_info(fmt, nullptr);
    const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec *codec = avcodec_find_decoder(fmt->streams[index]->codecpar->codec_id);
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, fmt->streams[index]->codecpar);
    ctx->thread_count = 1;
    avcodec_open2(ctx, codec, nullptr);
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            out.push_back(copyPlanes(frame));
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        // Packets of other streams are skipped, but they still have to be unreferenced below.
        if (pkt->stream_index == index) {
            avcodec_send_packet(ctx, pkt);
            drain();
        }
        av_packet_unref(pkt);
    }
    avcodec_send_packet(ctx, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return out;
}

// exitCode stays -1 with both outputs empty if the program did not start or ran out of time.
struct ProgramRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline ProgramRun runProgram(const QString &program, const QStringList &args, int timeoutMs = 120000)
{
    QProcess p;
    p.start(program, args);
    ProgramRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Waits again so that the killed process is gone before its QProcess is destroyed.
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// ffprobe's JSON description of a file's streams and format, with the frames
// counted by decoding ("nb_read_frames") or, quicker, the packets ("nb_read_packets").
inline QJsonObject probe(const QString &ffprobe, const QString &path, bool decode = true)
{
    const ProgramRun r = runProgram(ffprobe, {"-v", "error", decode ? "-count_frames" : "-count_packets",
                                              "-show_streams", "-show_format", "-of", "json", path});
    // Output that is not JSON, including none at all, ends up as an empty object.
    return QJsonDocument::fromJson(r.out).object();
}

// The file's picture times in seconds, in order.
inline std::vector<double> pictureTimes(const QString &ffprobe, const QString &path)
{
    const ProgramRun run = runProgram(ffprobe, {"-v", "error", "-select_streams", "v", "-show_entries",
                                                "packet=pts_time", "-of", "csv=p=0", path});
    std::vector<double> times;
    for (const QByteArray &line : run.out.split('\n'))
        if (!line.trimmed().isEmpty())
            times.push_back(line.trimmed().toDouble());
    // Packets are listed in decoding order, which differs from display order when there are
    // B-frames.
    std::sort(times.begin(), times.end());
    return times;
}

} // namespace tvx::test
