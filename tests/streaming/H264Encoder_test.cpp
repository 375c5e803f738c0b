#include <gtest/gtest.h>

#include "MediaCheck.h"
#include "support/TestSupport.h"
#include "streaming/H264Encoder.h"

#include <QFile>

#include <mutex>

using namespace tvx;
using namespace tvx::test;

namespace {

constexpr int kW = 640;
constexpr int kH = 360;

struct Collector {
    std::mutex lock;
    std::vector<EncodedVideo> frames;
    void attach(H264Encoder &e)
    {
        e.setOnFrame([this](const EncodedVideo &f) {
            std::lock_guard g(lock);
            frames.push_back(f);
        });
    }
};

std::vector<YuvPicture> pictures(int count, int w = kW, int h = kH)
{
    YuvConverter converter;
    std::vector<YuvPicture> out;
    for (int i = 0; i < count; ++i)
        out.push_back(converter.convert(testPattern(w, h, i)));
    return out;
}

H264Tuning tuning(const char *preset = "veryfast")
{
    H264Tuning t;
    t.preset = preset;
    t.maxQueued = 1000; // tests wait for every picture
    return t;
}

// Checks the record's fixed fields and returns its SPS and PPS lengths, or -1s.
std::pair<int, int> parseAvcC(const QByteArray &r)
{
    if (r.size() < 11 || r[0] != 1 || (r[4] & 3) != 3 || (r[5] & 0x1f) != 1)
        return {-1, -1};
    const int sps = (uchar(r[6]) << 8) | uchar(r[7]);
    if (8 + sps + 3 > r.size() || r[8 + sps] != 1)
        return {-1, -1};
    const int pps = (uchar(r[9 + sps]) << 8) | uchar(r[10 + sps]);
    if (11 + sps + pps != r.size())
        return {-1, -1};
    return {sps, pps};
}

bool lengthsConsistent(const QByteArray &d)
{
    int at = 0;
    while (at + 4 <= d.size()) {
        const quint32 n = quint32(uchar(d[at])) << 24 | quint32(uchar(d[at + 1])) << 16 |
                          quint32(uchar(d[at + 2])) << 8 | quint32(uchar(d[at + 3]));
        if (n == 0 || at + 4 + qint64(n) > d.size())
            return false;
        at += 4 + int(n);
    }
    return at == d.size() && at > 0;
}

} // namespace

TEST(H264Encoder, BuildsTheConfigurationRecord)
{
    const QByteArray sps = QByteArray::fromHex("6764001facd9405005");
    const QByteArray sps10 = sps + QByteArray(1, char(0xbb));
    const QByteArray pps = QByteArray::fromHex("68ebe3cb");
    const QByteArray r = H264Encoder::buildAvcC({sps10, pps});
    ASSERT_EQ(r.size(), 25);
    EXPECT_EQ(r.left(8), QByteArray::fromHex("0164001fffe1000a"));
    EXPECT_EQ(r.mid(8, 10), sps10);
    EXPECT_EQ(r.mid(18, 3), QByteArray::fromHex("010004"));
    EXPECT_EQ(r.right(4), pps);
    EXPECT_TRUE(H264Encoder::buildAvcC({sps10}).isEmpty());
    EXPECT_TRUE(H264Encoder::buildAvcC({QByteArray::fromHex("676400"), pps}).isEmpty());
    EXPECT_TRUE(H264Encoder::buildAvcC({sps10, QByteArray(70000, 'x')}).isEmpty());
    // Extra parameter sets are ignored.
    EXPECT_EQ(H264Encoder::buildAvcC({sps10, pps, pps}), r);
}

TEST(H264Encoder, SplitsAnnexB)
{
    const QByteArray stream = QByteArray::fromHex("00000001670102" "000001680304" "0000000165aa0000");
    const auto nals = H264Encoder::splitAnnexB(reinterpret_cast<const std::uint8_t *>(stream.constData()),
                                               int(stream.size()));
    ASSERT_EQ(nals.size(), 3u);
    EXPECT_EQ(nals[0], QByteArray::fromHex("670102"));
    EXPECT_EQ(nals[1], QByteArray::fromHex("680304"));
    EXPECT_EQ(nals[2], QByteArray::fromHex("65aa"));
}

// Every frame parses, the first is a keyframe, a requested keyframe comes on
// the next picture, and nothing is reordered.
TEST(H264Encoder, FramesParseAndDecodeInOrder)
{
    H264Encoder encoder(kW, kH, 30, 1500, 10, tuning());
    ASSERT_TRUE(encoder.hasSession());
    Collector out;
    out.attach(encoder);
    const auto pics = pictures(40);
    for (int i = 0; i < 40; ++i) {
        if (i == 25) {
            encoder.waitIdle();
            encoder.requestKeyframe();
        }
        encoder.encode(pics[size_t(i)], 1000 + i * 33);
    }
    encoder.waitIdle();
    ASSERT_EQ(out.frames.size(), 40u);
    for (size_t i = 0; i < out.frames.size(); ++i) {
        const EncodedVideo &f = out.frames[i];
        EXPECT_TRUE(lengthsConsistent(f.data)) << i;
        EXPECT_NE(parseAvcC(f.avcC).first, -1) << i;
        EXPECT_EQ(f.timestamp, qint64(1000 + i * 33));
        EXPECT_EQ(f.keyframe, i == 0 || i == 25) << i;
    }
    int errors = -1, delay = -1;
    const auto decoded = decodeEncoded(out.frames, &errors, &delay);
    EXPECT_EQ(decoded.size(), 40u);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(delay, 0) << "no B-frames: the decoder holds nothing back";
}

TEST(H264Encoder, KeyframeIntervalAndBitrateChange)
{
    H264Encoder encoder(kW, kH, 10, 3000, 1, tuning("ultrafast"));
    Collector out;
    out.attach(encoder);
    const auto pics = pictures(60);
    for (int i = 0; i < 30; ++i)
        encoder.encode(pics[size_t(i)], i * 100);
    encoder.waitIdle();
    encoder.setBitrate(300);
    for (int i = 30; i < 60; ++i)
        encoder.encode(pics[size_t(i)], i * 100);
    encoder.waitIdle();
    ASSERT_EQ(out.frames.size(), 60u);
    qint64 before = 0, after = 0;
    for (size_t i = 0; i < 60; ++i) {
        EXPECT_EQ(out.frames[i].keyframe, i % 10 == 0) << i; // 10 fps × 1 s
        (i < 30 ? before : after) += out.frames[i].data.size();
    }
    EXPECT_LT(after * 3, before) << "the lower rate takes effect at once";
    EXPECT_EQ(encoder.stats().kbps, 300);
}

TEST(H264Encoder, TenErrorsRebuild)
{
    H264Encoder encoder(kW, kH, 30, 1000, 10, tuning("ultrafast"));
    Collector out;
    out.attach(encoder);
    const auto pics = pictures(4);
    encoder.encode(pics[0], 0);
    encoder.encode(pics[1], 33);
    for (int i = 0; i < 9; ++i)
        encoder.noteError();
    encoder.waitIdle();
    EXPECT_EQ(encoder.stats().rebuilds, 0);
    EXPECT_EQ(encoder.stats().errors, 9);
    encoder.noteError();
    encoder.waitIdle();
    EXPECT_EQ(encoder.stats().rebuilds, 1);
    EXPECT_EQ(encoder.stats().errors, 0);
    encoder.encode(pics[2], 66);
    encoder.encode(pics[3], 99);
    encoder.waitIdle();
    ASSERT_EQ(out.frames.size(), 4u);
    EXPECT_TRUE(out.frames[2].keyframe) << "a rebuilt session starts with a keyframe";
    EXPECT_FALSE(out.frames[3].keyframe);
    int errors = -1;
    EXPECT_EQ(decodeEncoded(out.frames, &errors).size(), 4u);
    EXPECT_EQ(errors, 0);
}

TEST(H264Encoder, InvalidatedAndSessionlessEncodersDeliverNothing)
{
    const auto pics = pictures(2);
    H264Encoder encoder(kW, kH, 30, 1000, 2, tuning("ultrafast"));
    Collector out;
    out.attach(encoder);
    encoder.invalidate();
    encoder.encode(pics[0], 0);
    encoder.requestKeyframe();
    encoder.setBitrate(500);
    encoder.waitIdle();
    EXPECT_TRUE(out.frames.empty());
    EXPECT_FALSE(encoder.hasSession());

    H264Encoder broken(1, 1, 30, 1000, 2, tuning("ultrafast")); // no session can be made
    Collector none;
    none.attach(broken);
    EXPECT_FALSE(broken.hasSession());
    broken.encode(pics[0], 0);
    broken.requestKeyframe(); // tries to rebuild, fails again
    broken.encode(pics[1], 33);
    broken.waitIdle();
    EXPECT_TRUE(none.frames.empty());
    EXPECT_EQ(broken.stats().dropped, 2u);
}

// Our encode, decoded back, against what the ffmpeg command line reaches on the
// same pictures with the same preset and rate.
TEST(H264Encoder, QualityMatchesTheCommandLine)
{
    const QString ffmpeg = findProgram("ffmpeg");
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg not installed";
    constexpr int kFrames = 45;
    const int w = 960, h = 540, kbps = 1800;
    const auto pics = pictures(kFrames, w, h);
    std::vector<Plane> source;
    const QString folder = freshFolder("psnr");
    QFile raw(folder + "/in.yuv");
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    for (const YuvPicture &p : pics) {
        source.push_back(copyPlanes(p.frame()));
        const Plane &s = source.back();
        raw.write(reinterpret_cast<const char *>(s.y.data()), qint64(s.y.size()));
        raw.write(reinterpret_cast<const char *>(s.u.data()), qint64(s.u.size()));
        raw.write(reinterpret_cast<const char *>(s.v.data()), qint64(s.v.size()));
    }
    raw.close();

    H264Encoder encoder(w, h, 30, kbps, 2, tuning());
    Collector out;
    out.attach(encoder);
    for (int i = 0; i < kFrames; ++i)
        encoder.encode(pics[size_t(i)], i * 1000 / 30);
    encoder.waitIdle();
    const auto ours = decodeEncoded(out.frames);
    ASSERT_EQ(ours.size(), size_t(kFrames));

    const QString rate = QString::number(kbps) + "k";
    const QString cap = QString::number(kbps * 3 / 2) + "k";
    const ProgramRun r = runProgram(ffmpeg, {"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s",
                                      QString("%1x%2").arg(w).arg(h), "-r", "30", "-i", folder + "/in.yuv",
                                      "-c:v", "libx264", "-preset", "veryfast", "-tune", "zerolatency",
                                      "-b:v", rate, "-maxrate", cap, "-bufsize", cap, "-g", "60", "-bf", "0",
                                      folder + "/ref.mp4"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto theirs = decodeFile(folder + "/ref.mp4");
    ASSERT_EQ(theirs.size(), size_t(kFrames));

    double oursSum = 0, theirsSum = 0;
    for (int i = 0; i < kFrames; ++i) {
        oursSum += psnr(source[size_t(i)], ours[size_t(i)]);
        theirsSum += psnr(source[size_t(i)], theirs[size_t(i)]);
    }
    const double oursDb = oursSum / kFrames, theirsDb = theirsSum / kFrames;
    RecordProperty("psnr_ours", QString::number(oursDb, 'f', 2).toStdString());
    RecordProperty("psnr_ffmpeg", QString::number(theirsDb, 'f', 2).toStdString());
    EXPECT_NEAR(oursDb, theirsDb, 1.0) << "ours " << oursDb << " dB, ffmpeg " << theirsDb << " dB";
    EXPECT_GT(oursDb, 25.0);
}
