/*
 * Checks the AAC encoder from samples to packets: stream format, loudness after a round trip,
 * packet timing and what a flush returns. Tones made by sine go in, and decodeLeft turns the raw
 * units back into samples whose level rms compares with the input. The adts helper wraps the same
 * units in headers so that ffprobe can judge them as a file. That last step is skipped where
 * ffprobe is not installed.
 */
#include <gtest/gtest.h>

#include "MediaCheck.h"
#include "support/TestSupport.h"
#include "streaming/AACEncoder.h"

#include <QFile>
#include <QJsonArray>

using namespace tvx;
using namespace tvx::test;

namespace {

// The start offset carries the phase on from block to block. Without it each block would begin at
// zero, and the jumps would add clicks to the tone where a block does not hold whole periods.
std::vector<float> sine(int n, float amplitude, double hz, int start = 0)
{
    std::vector<float> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        s[size_t(i)] = amplitude * float(std::sin(2 * M_PI * hz * (start + i) / 48000.0));
    return s;
}

// ADTS framing so ffprobe can read raw access units from a file.
QByteArray adts(const QByteArray &unit)
{
    // The 13-bit length counts the 7 header bytes too and is spread over h[3], h[4] and h[5] as 2,
    // 8 and 3 bits. A unit of 420 bytes gives 427, stored as 0, 53 and 3.
    const int len = int(unit.size()) + 7;
    QByteArray h(7, 0);
    h[0] = char(0xff);
    h[1] = char(0xf1);                           // MPEG-4, no CRC
    // The profile field holds the object type less one, so LC, type 2, is written as 1. The three
    // channel bits straddle two bytes: the top one goes here and the other two into h[3].
    h[2] = char((1 << 6) | (3 << 2) | (2 >> 2)); // LC, 48 kHz, channels 2
    h[3] = char(((2 & 3) << 6) | (len >> 11));
    h[4] = char((len >> 3) & 0xff);
    h[5] = char(((len & 7) << 5) | 0x1f);
    h[6] = char(0xfc);
    return h + unit;
}

// Covers the half-open range from..to, which must not be empty, since the sum is divided by its
// length.
double rms(const std::vector<float> &s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}

// Decodes raw units with the fixed AudioSpecificConfig; returns the left channel.
std::vector<float> decodeLeft(const std::vector<QByteArray> &units)
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    const QByteArray &asc = AACEncoder::audioSpecificConfig();
    // The buffer comes from FFmpeg's allocator because avcodec_free_context releases it. The
    // zeroed padding is there for bit readers that run past the data.
    ctx->extradata = static_cast<uint8_t *>(av_mallocz(size_t(asc.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
    std::copy_n(asc.constData(), asc.size(), ctx->extradata);
    ctx->extradata_size = int(asc.size());
    EXPECT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    std::vector<float> left;
    for (const QByteArray &u : units) {
        av_new_packet(pkt, int(u.size()));
        std::copy_n(u.constData(), u.size(), pkt->data);
        EXPECT_EQ(avcodec_send_packet(ctx, pkt), 0);
        // The decoder holds its own reference by now, so the packet can be reused for the next
        // unit.
        av_packet_unref(pkt);
        // Every ready frame is taken before the next send, as a decoder with unread output may
        // refuse more input.
        while (avcodec_receive_frame(ctx, frame) == 0) {
            EXPECT_EQ(frame->ch_layout.nb_channels, 2);
            // The AAC decoder gives planar floats, so the first plane is the left channel alone.
            const float *l = reinterpret_cast<const float *>(frame->data[0]);
            left.insert(left.end(), l, l + frame->nb_samples);
            av_frame_unref(frame);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return left;
}

} // namespace

TEST(AACEncoder, TenSecondToneIsLcStereoAtInputLevel)
{
    auto encoder = AACEncoder::create(160000);
    ASSERT_TRUE(encoder);
    // 0x1190 splits into the bits 00010, 0011 and 0010: object type 2 (LC), rate index 3 (48 kHz)
    // and two channels.
    EXPECT_EQ(AACEncoder::audioSpecificConfig(), QByteArray::fromHex("1190"));
    const QByteArray extradata(reinterpret_cast<const char *>(encoder->context()->extradata),
                               encoder->context()->extradata_size);
    // Only the beginning has to match, so the encoder's own extradata may carry more bytes after
    // these two.
    EXPECT_TRUE(extradata.startsWith(AACEncoder::audioSpecificConfig()));

    std::vector<QByteArray> units;
    std::vector<float> input;
    for (int block = 0; block < 1000; ++block) { // 10 s in the engine's 480-frame blocks
        const auto l = sine(480, 0.5f, 1000, block * 480);
        input.insert(input.end(), l.begin(), l.end());
        for (QByteArray &u : encoder->encode(l, l))
            units.push_back(std::move(u));
    }
    EXPECT_GE(units.size(), 465u); // 480000 / 1024, less what the encoder still holds
    for (const QByteArray &u : units)
        EXPECT_FALSE(u.isEmpty());

    const auto decoded = decodeLeft(units);
    ASSERT_GT(decoded.size(), 48000u * 9);
    // The first second and all after the ninth stay out, which keeps the encoder's start and end
    // away from the figures. RMS ignores phase, so the codec's delay does not matter: a sine of
    // amplitude 0.5 measures about -9.03 dB on both sides.
    const double inLevel = 20 * std::log10(rms(input, 48000, 48000 * 9));
    const double outLevel = 20 * std::log10(rms(decoded, 48000, 48000 * 9));
    EXPECT_NEAR(outLevel, inLevel, 0.5);

    const QString ffprobe = findProgram("ffprobe");
    if (ffprobe.isEmpty())
        GTEST_SKIP() << "ffprobe not installed";
    const QString path = freshFolder("aac") + "/tom.aac";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const QByteArray &u : units)
        file.write(adts(u));
    file.close();
    const QJsonObject stream = probe(ffprobe, path).value("streams").toArray().at(0).toObject();
    EXPECT_EQ(stream.value("codec_name").toString(), "aac");
    EXPECT_EQ(stream.value("profile").toString(), "LC");
    EXPECT_EQ(stream.value("sample_rate").toString(), "48000");
    EXPECT_EQ(stream.value("channels").toInt(), 2);
}

TEST(AACEncoder, GathersWholePackets)
{
    auto encoder = AACEncoder::create(128000);
    ASSERT_TRUE(encoder);
    EXPECT_TRUE(encoder->encode({}, {}).empty());
    // The shorter side sets the length: 1000 frames, not enough for a packet yet.
    const auto l = sine(1024, 0.3f, 440), r = sine(1000, 0.3f, 440);
    EXPECT_TRUE(encoder->encode(l, r).empty());
    // Held frames come out with later calls, each packet 1024 frames on.
    std::vector<AACEncoder::Packet> packets;
    // With the 1000 frames already held, ten calls bring the total to 11000, enough for ten
    // packets of 1024 with 760 frames over. Asking for eight leaves room for the encoder's delay.
    for (int i = 0; i < 10; ++i) {
        const auto more = sine(1000, 0.3f, 440);
        for (auto &p : encoder->encodePackets(more.data(), more.data(), 1000))
            packets.push_back(std::move(p));
    }
    ASSERT_GE(packets.size(), 8u);
    EXPECT_EQ(packets.front().pts, -1024) << "the encoder's priming comes first";
    for (size_t i = 1; i < packets.size(); ++i)
        EXPECT_EQ(packets[i].pts - packets[i - 1].pts, 1024);
    const auto tail = encoder->flush();
    EXPECT_FALSE(tail.empty());
    // The last packet has to end at 11000 - 1024 = 9976 or later, so the held samples must come
    // out. A second flush then has nothing to give.
    qint64 end = tail.back().pts + tail.back().duration;
    EXPECT_GE(end, 11000 - 1024);
    EXPECT_TRUE(encoder->flush().empty());
}
