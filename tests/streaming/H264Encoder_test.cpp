/*
 * Checks the H.264 encoder from queued pictures to delivered frames: configuration record,
 * keyframe placement, queueing, rebuilds after errors, rate changes and calls from several
 * threads. Most tests convert pictures up front, feed them to an encoder, let a Collector gather
 * the results and compare after waitIdle. That wait matters, because delivery need not have
 * happened when encode returns. Decoding the frames again shows that the streams are whole, and
 * one test measures quality against the ffmpeg command line.
 */
#include <gtest/gtest.h>

#include "MediaCheck.h"
#include "support/TestSupport.h"
#include "streaming/H264Encoder.h"

#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>

using namespace tvx;
using namespace tvx::test;

namespace {

constexpr int kW = 640;
constexpr int kH = 360;

// Gathers frames handed over by the encoder's callback. The lock covers the writes; tests read
// frames without it and so must call waitIdle first. The callback keeps a pointer to this object,
// so it must stay in place until no delivery is pending.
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

// The default preset has to stay equal to the one given to ffmpeg in QualityMatchesTheCommandLine,
// or that comparison loses its meaning.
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
    // Eleven bytes are the least a record can have: six fixed, two for the SPS length, one for the
    // PPS count and two for the PPS length. The masks ask for 4-byte unit lengths and exactly one
    // SPS.
    if (r.size() < 11 || r[0] != 1 || (r[4] & 3) != 3 || (r[5] & 0x1f) != 1)
        return {-1, -1};
    const int sps = (uchar(r[6]) << 8) | uchar(r[7]);
    // The SPS starts at byte 8 and three more bytes must follow it. The size is compared first, so
    // the reads past the SPS stay inside the array.
    if (8 + sps + 3 > r.size() || r[8 + sps] != 1)
        return {-1, -1};
    const int pps = (uchar(r[9 + sps]) << 8) | uchar(r[10 + sps]);
    // Nothing may follow the PPS. With an SPS of 10 bytes and a PPS of 4 the record is exactly 11
    // + 14 = 25 bytes.
    if (11 + sps + pps != r.size())
        return {-1, -1};
    return {sps, pps};
}

// Walks the units of a frame, each behind a 4-byte big-endian length, and accepts the frame if the
// last one ends exactly at the end of the data. The six bytes 00 00 00 02 65 aa pass: the length
// is 2 and the walk stops at 6. Empty data, a zero length or leftover bytes fail.
bool lengthsConsistent(const QByteArray &d)
{
    int at = 0;
    while (at + 4 <= d.size()) {
        const quint32 n = quint32(uchar(d[at])) << 24 | quint32(uchar(d[at + 1])) << 16 |
                          quint32(uchar(d[at + 2])) << 8 | quint32(uchar(d[at + 3]));
        // The sum is made in 64 bits, so a length near 2^32 cannot wrap round and look valid.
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
    // 8 bytes up to the SPS, 10 of SPS, 3 for the PPS count and length, and 4 of PPS.
    ASSERT_EQ(r.size(), 25);
    // Version 1, then 64 00 1f copied from the SPS after its first byte, then ff for 4-byte
    // lengths, e1 for one SPS and 000a for its size of 10.
    EXPECT_EQ(r.left(8), QByteArray::fromHex("0164001fffe1000a"));
    EXPECT_EQ(r.mid(8, 10), sps10);
    EXPECT_EQ(r.mid(18, 3), QByteArray::fromHex("010004"));
    EXPECT_EQ(r.right(4), pps);
    EXPECT_TRUE(H264Encoder::buildAvcC({sps10}).isEmpty());
    // Three bytes of SPS end before the level byte that the record has to copy.
    EXPECT_TRUE(H264Encoder::buildAvcC({QByteArray::fromHex("676400"), pps}).isEmpty());
    // 70000 does not fit the 16-bit length field, whose largest value is 65535.
    EXPECT_TRUE(H264Encoder::buildAvcC({sps10, QByteArray(70000, 'x')}).isEmpty());
    // Extra parameter sets are ignored.
    EXPECT_EQ(H264Encoder::buildAvcC({sps10, pps, pps}), r);
}

TEST(H264Encoder, SplitsAnnexB)
{
    // Mixes start codes of three and four bytes. The extra zero of the last start code must not
    // stick to the second unit, and the zeros at the very end must not stick to the third.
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
    // Forty pictures span about 1.3 s, far below the keyframe interval of 10 s, so a keyframe
    // after the first can come from the request alone.
    H264Encoder encoder(kW, kH, 30, 1500, 10, tuning());
    ASSERT_TRUE(encoder.hasSession());
    Collector out;
    out.attach(encoder);
    const auto pics = pictures(40);
    for (int i = 0; i < 40; ++i) {
        if (i == 25) {
            // With the queue empty, the request cannot be used up by an earlier picture that is
            // still waiting, which pins the keyframe to picture 25.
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

// The slots a late tick skipped come as one picture at several times: all of
// them are encoded, however short the queue.
TEST(H264Encoder, APictureRepeatedTakesOnePlaceInTheQueue)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    H264Tuning t = tuning("ultrafast");
    // Of the two places, the picture held in the encoder takes one and the repeated picture the
    // other, whatever its number of times. The third picture finds no place and is the one
    // dropped.
    t.maxQueued = 2;
    // A shared future can be waited on again and again, so once released the hook also lets the
    // later pictures through at once.
    t.beforeEncode = [released] { released.wait(); };
    H264Encoder encoder(kW, kH, 30, 1000, 10, t);
    Collector out;
    out.attach(encoder);
    const auto pics = pictures(3);
    encoder.encode(pics[0], 0); // held in encoding
    encoder.encode(pics[1], std::vector<qint64>{33, 67, 100, 133, 167, 200});
    encoder.encode(pics[2], 233); // the queue is full
    // Must come before waitIdle, which would otherwise wait for a picture that never finishes.
    release.set_value();
    encoder.waitIdle();
    std::vector<qint64> times;
    for (const EncodedVideo &f : out.frames)
        times.push_back(f.timestamp);
    EXPECT_EQ(times, (std::vector<qint64>{0, 33, 67, 100, 133, 167, 200}));
    EXPECT_EQ(encoder.stats().dropped, 1u);
}

TEST(H264Encoder, KeyframeIntervalAndBitrateChange)
{
    H264Encoder encoder(kW, kH, 10, 3000, 1, tuning("ultrafast"));
    Collector out;
    out.attach(encoder);
    const auto pics = pictures(60);
    for (int i = 0; i < 30; ++i)
        encoder.encode(pics[size_t(i)], i * 100);
    // Emptying the queue first makes sure that the first 30 pictures are all encoded at the old
    // rate.
    encoder.waitIdle();
    encoder.setBitrate(300);
    for (int i = 30; i < 60; ++i)
        encoder.encode(pics[size_t(i)], i * 100);
    encoder.waitIdle();
    ASSERT_EQ(out.frames.size(), 60u);
    qint64 before = 0, after = 0;
    for (size_t i = 0; i < 60; ++i) {
        // Picture 30, the first at the new rate, is a multiple of ten as well, so the change of
        // rate must not shift the pattern.
        EXPECT_EQ(out.frames[i].keyframe, i % 10 == 0) << i; // 10 fps × 1 s
        (i < 30 ? before : after) += out.frames[i].data.size();
    }
    // The rate falls to a tenth; the test asks for less than a third of the bytes, which leaves
    // room for the cost of keyframes.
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
    // Nine errors are one short of the limit, so the session stays and the count is kept. The
    // tenth, noted below, rebuilds it and sets the count back to zero.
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
    // At 66 ms the 10 s interval is far from over, so this keyframe comes from the new session.
    EXPECT_TRUE(out.frames[2].keyframe) << "a rebuilt session starts with a keyframe";
    EXPECT_FALSE(out.frames[3].keyframe);
    int errors = -1;
    EXPECT_EQ(decodeEncoded(out.frames, &errors).size(), 4u);
    EXPECT_EQ(errors, 0);
}

// The stream asks for keyframes at any moment (a publisher rejoining); one
// asked while a cut in rate swaps the session must not be taken for a lost
// session and rebuild the healthy encoder (each rebuild then invited the
// next request to rebuild again, and the encoder never caught up).
TEST(H264Encoder, KeyframeRequestsDuringBitrateCutsRebuildNothing)
{
    H264Encoder encoder(kW, kH, 30, 3000, 10, tuning("ultrafast"));
    Collector out;
    out.attach(encoder);
    const auto pics = pictures(2);
    std::atomic<bool> done{false};
    // Asks about every 200 microseconds from a second thread, so that requests can land at any
    // point of the rate changes made below.
    std::thread asking([&] {
        while (!done) {
            encoder.requestKeyframe();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (int i = 0; i < 8; ++i) {
        // The first pass sets the rate the encoder already has; the others step down by 300 to 900
        // kbit/s.
        encoder.setBitrate(3000 - 300 * i);
        encoder.encode(pics[size_t(i % 2)], i * 33);
        encoder.waitIdle();
    }
    done = true;
    asking.join();
    // A request may have come after the loop's last wait, so the encoder is left to settle again
    // before its figures are read.
    encoder.waitIdle();
    EXPECT_EQ(encoder.stats().rebuilds, 0);
    EXPECT_TRUE(encoder.hasSession());
    EXPECT_EQ(out.frames.size(), 8u);
}

TEST(H264Encoder, InvalidatedAndSessionlessEncodersDeliverNothing)
{
    const auto pics = pictures(2);
    H264Encoder encoder(kW, kH, 30, 1000, 2, tuning("ultrafast"));
    Collector out;
    out.attach(encoder);
    // After this, calls are still accepted but produce no frames, and the session is gone.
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
    // Pictures given to an encoder without a session are counted as dropped, both before and after
    // the failed rebuild.
    EXPECT_EQ(broken.stats().dropped, 2u);
}

// Our encode, decoded back, against what the ffmpeg command line reaches on the
// same pictures with the same preset and rate.
// Threads follow the work of a picture size and rate, within the cores.
TEST(H264Encoder, ThreadsFollowThePictureSizeAndRate)
{
    // The result is kept at one or more, since the expected thread counts below are capped by it.
    const int cores = std::max(QThread::idealThreadCount(), 1);
    // Swapping width and height changes nothing, and doubling the rate of 1920 × 1080 from 30 to
    // 60 doubles the threads from 4 to 8. An empty size still gives one thread, and a huge one
    // stops at the number of cores. The expected values are capped in the same way, so the table
    // holds on small machines too.
    struct Case {
        int width, height, fps, threads;
    } cases[] = {{1920, 1080, 30, 4}, {1080, 1920, 30, 4}, {1280, 720, 30, 2}, {1920, 1080, 60, 8},
                 {640, 360, 30, 1},   {16, 16, 1, 1},      {0, 0, 0, 1},      {16384, 16384, 240, cores}};
    for (const Case &c : cases)
        EXPECT_EQ(H264Encoder::threadsFor(c.width, c.height, c.fps), std::min(c.threads, cores))
            << c.width << "x" << c.height << " at " << c.fps;
}

TEST(H264Encoder, QualityMatchesTheCommandLine)
{
    const QString ffmpeg = findProgram("ffmpeg");
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg not installed";
    constexpr int kFrames = 45;
    const int w = 960, h = 540, kbps = 1800;
    const auto pics = pictures(kFrames, w, h);
    // The same planes serve twice: written out as ffmpeg's input and kept as the reference for
    // both PSNR figures.
    std::vector<Plane> source;
    const QString folder = freshFolder("psnr");
    QFile raw(folder + "/in.yuv");
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    for (const YuvPicture &p : pics) {
        source.push_back(copyPlanes(p.frame()));
        const Plane &s = source.back();
        // Raw yuv420p has no headers, so ffmpeg relies on whole Y, U and V planes in this order,
        // without line padding, picture after picture.
        raw.write(reinterpret_cast<const char *>(s.y.data()), qint64(s.y.size()));
        raw.write(reinterpret_cast<const char *>(s.u.data()), qint64(s.u.size()));
        raw.write(reinterpret_cast<const char *>(s.v.data()), qint64(s.v.size()));
    }
    // Closing writes out what is still buffered before ffmpeg opens the file.
    raw.close();

    // The interval of 2 s at 30 fps is the same group of 60 pictures that -g sets for ffmpeg
    // below.
    H264Encoder encoder(w, h, 30, kbps, 2, tuning());
    Collector out;
    out.attach(encoder);
    for (int i = 0; i < kFrames; ++i)
        encoder.encode(pics[size_t(i)], i * 1000 / 30);
    encoder.waitIdle();
    const auto ours = decodeEncoded(out.frames);
    ASSERT_EQ(ours.size(), size_t(kFrames));

    const QString rate = QString::number(kbps) + "k";
    // One and a half times the rate, 2700k here, used for both the peak rate and the buffer size.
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
    // The two results could agree and both be poor, so our own also has to pass a fixed floor.
    EXPECT_GT(oursDb, 25.0);
}

// Removing a consumer while a delivery to it is running waits for that
// delivery: the consumer can be freed the moment removal returns.
TEST(H264Encoder, RemovalWaitsForADeliveryInFlight)
{
    const auto pics = pictures(8);
    // Both ways of removing a consumer have to give the same guarantee.
    for (const char *removal : {"setOnFrame", "invalidate"}) {
        SCOPED_TRACE(removal);
        H264Encoder encoder(kW, kH, 30, 1000, 2, tuning("ultrafast"));
        struct Consumer {
            std::atomic<bool> inside{false}, removing{false};
            std::atomic<int> calls{0};
        };
        // Lives on the heap so that the test can really free it right after the removal, while the
        // feeders may still be running.
        auto consumer = std::make_unique<Consumer>();
        // Held until the test is about to remove it, however late a busy
        // machine lets the test see it.
        encoder.setOnFrame([c = consumer.get()](const EncodedVideo &) {
            c->inside = true;
            while (!c->removing)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Keeps the delivery running for a while after the removal has begun. A removal that
            // did not wait would return with inside still true.
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            c->calls++;
            c->inside = false;
        });
        std::vector<std::thread> feeders;
        for (int t = 0; t < 2; ++t)
            feeders.emplace_back([&, t] {
                for (int i = 0; i < 4; ++i)
                    encoder.encode(pics[size_t(t * 4 + i)], (t * 4 + i) * 33);
            });
        // The two-minute limit turns a callback that never comes into a failed test instead of a
        // hang.
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
             !consumer->inside && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Read before removing is set, because from then on the callback may finish and clear the
        // flag.
        const bool entered = consumer->inside;
        // Has to be set before the removal starts: the callback loops until it sees this flag, and
        // the removal waits for the callback.
        consumer->removing = true;
        ASSERT_TRUE(entered);
        if (std::string(removal) == "setOnFrame")
            encoder.setOnFrame(nullptr);
        else
            encoder.invalidate();
        EXPECT_FALSE(consumer->inside) << "removal returned while the old callback was still running";
        // Copied out now, as the consumer is freed on the next line.
        const int calls = consumer->calls;
        consumer.reset(); // the consumer goes; a later delivery to it would be a use after free
        for (std::thread &t : feeders)
            t.join();
        encoder.waitIdle();
        EXPECT_GE(calls, 1);
    }
}

// Pictures converted on the calling threads: each thread may feed a
// different size (a wrong size is dropped, never a crash or a torn picture).
TEST(H264Encoder, ConvertsImagesFromSeveralThreads)
{
    H264Encoder encoder(kW, kH, 30, 1000, 2, tuning("ultrafast"));
    Collector out;
    out.attach(encoder);
    const QImage right = testPattern(kW, kH, 3);
    const QImage wrong = testPattern(kW / 2, kH / 2, 4);
    // Shared by the feeders, so every picture gets a time of its own, 33 ms apart, whichever
    // thread sends it.
    std::atomic<int> clock{0};
    std::vector<std::thread> feeders;
    for (int t = 0; t < 3; ++t)
        feeders.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i)
                encoder.encode(t == 2 ? wrong : right, clock.fetch_add(33));
        });
    for (std::thread &t : feeders)
        t.join();
    encoder.waitIdle();
    // The third thread's 20 pictures have half the width and height and are all dropped, which
    // leaves 2 × 20 = 40 frames from the other two.
    EXPECT_EQ(encoder.stats().dropped, 20u);
    ASSERT_EQ(out.frames.size(), 40u);
    int errors = -1;
    EXPECT_EQ(decodeEncoded(out.frames, &errors).size(), 40u);
    EXPECT_EQ(errors, 0);
}

// Ingests want a keyframe every two seconds of stream time; a machine that
// drops pictures must not stretch the group.
TEST(H264Encoder, KeyframesFollowPictureTimeWhenPicturesAreDropped)
{
    const auto pics = pictures(4);
    struct Case {
        int step;  // ms between the pictures that arrive
        int count; // pictures fed
    };
    // The encoder is set up for 30 fps, but the first two cases arrive more slowly. At 100 ms a
    // group counted as 60 pictures would last 6 s instead of 2. The cases span about 8, 8 and 6.6
    // s, long enough for at least three keyframes.
    for (const Case c : {Case{100, 80}, Case{67, 120}, Case{33, 200}}) {
        SCOPED_TRACE(c.step);
        H264Encoder encoder(kW, kH, 30, 1000, 2, tuning("ultrafast"));
        Collector out;
        out.attach(encoder);
        for (int i = 0; i < c.count; ++i)
            encoder.encode(pics[size_t(i) % 4], qint64(i) * c.step);
        encoder.waitIdle();
        std::vector<qint64> keys;
        for (const EncodedVideo &f : out.frames)
            if (f.keyframe)
                keys.push_back(f.timestamp);
        ASSERT_GE(keys.size(), 3u);
        EXPECT_EQ(keys.front(), 0);
        for (size_t i = 1; i < keys.size(); ++i) {
            // A keyframe can fall only on a picture that arrives, so it may be up to one step
            // late, less 1 ms. At 67 ms the first picture past two seconds is at 30 × 67 = 2010.
            EXPECT_LE(keys[i] - keys[i - 1], 2000 + c.step - 1) << "keyframe " << i;
            // A full group may also end slightly early: 60 pictures at 33 ms make 1980 ms.
            EXPECT_GE(keys[i] - keys[i - 1], 1950) << "keyframe " << i;
        }
    }
}

// After a cut of the rate, the stream keeps to the new cap from its second
// second on: adaptive bitrate relies on it to clear a congested link.
TEST(H264Encoder, BitrateCutBitesWithinASecond)
{
    constexpr int fps = 30;
    constexpr int kGrain = 10;
    // The test pattern with fresh grain in every picture: the rate control
    // decides the size of every frame, and the content can use either rate.
    std::vector<YuvPicture> noise;
    {
        YuvConverter converter;
        // The fixed seed gives the same grain on every run, which keeps the measured sizes
        // comparable.
        QRandomGenerator random(7);
        for (int i = 0; i < 16; ++i) {
            // The loop below reads each line as QRgb values, which needs 32 bits per pixel.
            QImage image = testPattern(kW, kH, i).convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < kH; ++y) {
                auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                for (int x = 0; x < kW; ++x) {
                    // bounded(21) gives 0 to 20, so the grain runs from -10 to 10. The same value
                    // goes to red, green and blue, which changes brightness more than colour.
                    const int grain = int(random.bounded(kGrain * 2 + 1)) - kGrain;
                    const auto add = [grain](int v) { return std::clamp(v + grain, 0, 255); };
                    line[x] = qRgb(add(qRed(line[x])), add(qGreen(line[x])), add(qBlue(line[x])));
                }
            }
            noise.push_back(converter.convert(image));
        }
    }
    H264Encoder encoder(kW, kH, fps, 6000, 2, tuning("veryfast"));
    Collector out;
    out.attach(encoder);
    // The cut falls at picture 90, after three seconds, and six more seconds bring the total to
    // 270.
    constexpr int cutAt = 3 * fps;
    constexpr int total = cutAt + 6 * fps;
    for (int i = 0; i < total; ++i) {
        if (i == cutAt) {
            // With nothing queued, picture 90 is the first that can be encoded at the new rate.
            encoder.waitIdle();
            encoder.setBitrate(3000);
        }
        encoder.encode(noise[size_t(i) % noise.size()], qint64(i) * 1000 / fps);
        encoder.waitIdle();
    }
    ASSERT_EQ(out.frames.size(), size_t(total));
    // Average rate over a run of pictures, scaled to one second: 30 frames holding 375,000 bytes
    // make 3000 kbit, which at 30 fps is 3000 kbit/s. The range has to lie within the delivered
    // frames.
    auto kbitsIn = [&](int from, int frames) {
        qint64 bytes = 0;
        for (int i = from; i < from + frames; ++i)
            bytes += out.frames[size_t(i)].data.size();
        return double(bytes) * 8 / 1000 * fps / frames;
    };
    QStringList seconds;
    for (int s = 0; s < 6; ++s)
        seconds << QString::number(kbitsIn(cutAt + s * fps, fps), 'f', 0);
    std::cout << "kbit/s before the cut " << kbitsIn(cutAt - fps, fps) << "; seconds after it: "
              << seconds.join(", ").toStdString() << "\n";
    // Every one-second window that starts a second after the cut.
    double worst = 0;
    // Slides one picture at a time from start 120 to 240, so a burst across the border of two
    // seconds is seen too.
    for (int start = cutAt + fps; start + fps <= total; ++start)
        worst = std::max(worst, kbitsIn(start, fps));
    // Any single second may reach 1.5 times the new rate of 3000, while the four-second average
    // checked next has to stay within 10 percent of it.
    EXPECT_LE(worst, 4500);
    EXPECT_LE(kbitsIn(cutAt + fps, 4 * fps), 3300) << "seconds 2 to 5";
    // Without this, content too simple to fill 6000 kbit/s would pass the limits above even if the
    // cut did nothing.
    EXPECT_GT(kbitsIn(cutAt - fps, fps), 4500) << "the stream used its rate before the cut";
}
