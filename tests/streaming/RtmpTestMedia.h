/*
 * Builds a short clip in memory by encoding synthetic pictures and a sine tone, without reading
 * media files. The video encoder's start-code output is split into units, then repacked with
 * length prefixes, while its parameter sets become one avcC record shared by every frame. Video is
 * encoded and flushed before audio starts, and both carry times in milliseconds counted from zero.
 * If the video encoder fails to open, the result has its dimensions but no media; if only the
 * audio encoder fails, the video is still returned.
 */
#pragma once

// Encoded H.264 and AAC made with the FFmpeg libraries, for publishing tests
// and benchmarks. Header-only: each test program includes it once.

#include "streaming/EncodedVideo.h"

#include <QByteArray>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace tvx::test {

struct TestMedia {
    int width = 0;
    int height = 0;
    int fps = 30;
    std::vector<EncodedVideo> video;
    QByteArray audioConfig; // AudioSpecificConfig
    // Milliseconds and one raw AAC packet, which needs audioConfig to be decoded.
    std::vector<std::pair<qint64, QByteArray>> audio;
};

// Annex B start-code units of one buffer.
inline std::vector<QByteArray> annexBUnits(const uint8_t *data, int size)
{
    std::vector<QByteArray> units;
    int i = 0, start = -1;
    while (i + 3 <= size) {
        const bool three = data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1;
        if (three) {
            if (start >= 0) {
                // Zeros before a start code are not part of the unit: they are padding or the
                // first byte of a four-byte code. In 00 00 00 01 67 AA 00 00 00 01 68 the second
                // match is at index 7, and trimming back to 6 leaves 67 AA.
                int end = i;
                while (end > start && data[end - 1] == 0)
                    --end;
                units.emplace_back(reinterpret_cast<const char *>(data + start), end - start);
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    // The last unit has no start code after it, so it runs to the end of the buffer; a start code
    // with nothing behind it adds no unit.
    if (start >= 0 && start < size)
        units.emplace_back(reinterpret_cast<const char *>(data + start), size - start);
    return units;
}

inline QByteArray lengthPrefixed(const std::vector<QByteArray> &units)
{
    QByteArray out;
    for (const QByteArray &u : units) {
        // The low five bits of the first byte are the H.264 unit type.
        const int type = u.isEmpty() ? 0 : (u[0] & 0x1F);
        if (type == 7 || type == 8 || type == 9)
            continue; // parameter sets travel in avcC; access unit delimiters are not needed
        const quint32 n = quint32(u.size());
        // Big-endian, so 300 bytes gives 00 00 01 2C. The width of four must agree with the 0xFF
        // byte written by avcCFrom.
        const char len[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
        out.append(len, 4);
        out.append(u);
    }
    return out;
}

inline QByteArray avcCFrom(const std::vector<QByteArray> &units)
{
    QByteArray sps, pps;
    for (const QByteArray &u : units) {
        if ((u[0] & 0x1F) == 7 && sps.isEmpty())
            sps = u;
        else if ((u[0] & 0x1F) == 8 && pps.isEmpty())
            pps = u;
    }
    // Bytes 1 to 3 of the SPS are copied into the header below, so a shorter one cannot be used.
    if (sps.size() < 4 || pps.isEmpty())
        return {};
    QByteArray c;
    // Version 1, then profile, compatibility and level from the SPS. 0xFF announces four-byte
    // lengths (the low two bits hold length minus one), and 0xE1 announces one SPS.
    c.append(char(1)).append(sps[1]).append(sps[2]).append(sps[3]).append(char(0xFF)).append(char(0xE1));
    c.append(char(sps.size() >> 8)).append(char(sps.size())).append(sps);
    c.append(char(1)).append(char(pps.size() >> 8)).append(char(pps.size())).append(pps);
    return c;
}

// `seconds` of H.264 (keyframe every 2 s) and 48 kHz stereo AAC. `noise`
// makes pictures that cost their full bit rate.
inline TestMedia makeTestMedia(int seconds, int width, int height, int fps, int videoKbps, bool noise = false)
{
    TestMedia media;
    media.width = width;
    media.height = height;
    media.fps = fps;

    const AVCodec *h264 = avcodec_find_encoder_by_name("libx264");
    AVCodecContext *v = avcodec_alloc_context3(h264);
    v->width = width;
    v->height = height;
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->time_base = {1, fps};
    v->framerate = {fps, 1};
    v->bit_rate = int64_t(videoKbps) * 1000;
    v->rc_max_rate = v->bit_rate;
    v->rc_buffer_size = int(v->bit_rate);
    v->gop_size = fps * 2;
    // Without B-frames packets leave in display order, so one timestamp per frame is enough.
    v->max_b_frames = 0;
    // Puts SPS and PPS in extradata, where avcC is built from.
    v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(v->priv_data, "preset", "ultrafast", 0);
    av_opt_set(v->priv_data, "tune", "zerolatency", 0);
    if (avcodec_open2(v, h264, nullptr) < 0)
        return media;
    const QByteArray avcC = avcCFrom(annexBUnits(v->extradata, v->extradata_size));

    AVFrame *picture = av_frame_alloc();
    picture->format = v->pix_fmt;
    picture->width = width;
    picture->height = height;
    av_frame_get_buffer(picture, 0);
    AVPacket *packet = av_packet_alloc();
    quint32 seed = 5;
    // The 256 extra bytes let a copy of `width` bytes begin at any offset from 0 to 255.
    QByteArray ramp(width + 256, Qt::Uninitialized);
    for (int i = 0; i < ramp.size(); ++i)
        ramp[i] = char(i & 0xFF);
    auto collectVideo = [&] {
        while (avcodec_receive_packet(v, packet) == 0) {
            EncodedVideo f;
            f.data = lengthPrefixed(annexBUnits(packet->data, packet->size));
            f.avcC = avcC;
            f.keyframe = packet->flags & AV_PKT_FLAG_KEY;
            // pts counts frames, so at 30 fps frames 1, 2 and 3 fall at 33, 66 and 100 ms;
            // rounding does not accumulate.
            f.timestamp = packet->pts * 1000 / fps;
            media.video.push_back(f);
            av_packet_unref(packet);
        }
    };
    for (int n = 0; n < seconds * fps; ++n) {
        // The encoder may still hold a reference to the previous picture's buffer.
        av_frame_make_writable(picture);
        for (int y = 0; y < height; ++y) {
            uint8_t *row = picture->data[0] + y * picture->linesize[0];
            if (noise) {
                // The seed runs on from picture to picture, so no frame simply repeats the last,
                // yet each run yields the same pixels.
                for (int x = 0; x < width; ++x)
                    row[x] = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
            } else {
                // a diagonal ramp that moves: row = ramp[(x + y + 4n) mod 256]
                memcpy(row, ramp.constData() + ((y + n * 4) & 0xFF), size_t(width));
            }
        }
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < height / 2; ++y)
                memset(picture->data[p] + y * picture->linesize[p], 128 + (p == 1 ? (n % 60) : -(n % 60)), width / 2);
        picture->pts = n;
        avcodec_send_frame(v, picture);
        collectVideo();
    }
    // A null frame tells the encoder to hand out whatever it still holds.
    avcodec_send_frame(v, nullptr);
    collectVideo();
    av_frame_free(&picture);
    avcodec_free_context(&v);

    const AVCodec *aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    AVCodecContext *a = avcodec_alloc_context3(aac);
    a->sample_fmt = AV_SAMPLE_FMT_FLTP;
    a->sample_rate = 48000;
    av_channel_layout_default(&a->ch_layout, 2);
    a->bit_rate = 128000;
    a->time_base = {1, 48000};
    a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(a, aac, nullptr) == 0) {
        media.audioConfig = QByteArray(reinterpret_cast<const char *>(a->extradata), a->extradata_size);
        AVFrame *samples = av_frame_alloc();
        samples->format = a->sample_fmt;
        samples->nb_samples = a->frame_size;
        samples->sample_rate = 48000;
        av_channel_layout_copy(&samples->ch_layout, &a->ch_layout);
        av_frame_get_buffer(samples, 0);
        auto collectAudio = [&] {
            while (avcodec_receive_packet(a, packet) == 0) {
                // The encoder's priming samples give the first packets a negative pts. With a
                // padding of 1024, pts -1024, 0 and 1024 become 0, 21 and 42 ms.
                const qint64 ms = std::max<int64_t>(packet->pts + a->initial_padding, 0) * 1000 / 48000;
                media.audio.emplace_back(ms, QByteArray(reinterpret_cast<const char *>(packet->data), packet->size));
                av_packet_unref(packet);
            }
        };
        const int total = seconds * 48000;
        // The last frame is always full, so the sound may run slightly past `seconds`: with
        // 1024-sample frames, one second takes 47 frames, or 48128 samples.
        for (int start = 0; start < total; start += a->frame_size) {
            av_frame_make_writable(samples);
            for (int ch = 0; ch < 2; ++ch) {
                // The format is planar, so each channel has its own buffer. The phase comes from
                // the absolute sample index, which keeps the tone unbroken across frames.
                float *out = reinterpret_cast<float *>(samples->data[ch]);
                for (int i = 0; i < a->frame_size; ++i)
                    out[i] = 0.3f * std::sin(2 * M_PI * 440 * (start + i) / 48000.0);
            }
            samples->pts = start;
            avcodec_send_frame(a, samples);
            collectAudio();
        }
        avcodec_send_frame(a, nullptr);
        collectAudio();
        av_frame_free(&samples);
    }
    avcodec_free_context(&a);
    av_packet_free(&packet);
    return media;
}

} // namespace tvx::test
