#pragma once

#include "core/SerialWorker.h"
#include "streaming/EncodedVideo.h"
#include "streaming/YuvPicture.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

struct AVCodecContext;
struct AVPacket;

// Turns the composed pictures of one picture format into H.264 access units:
// libx264 in real-time mode (no B-frames, no look-ahead), a data-rate cap of
// 1.5 times the average over one second, keyframes on request. Encoding runs
// on the encoder's own worker thread; a picture offered while the worker is
// still busy with earlier ones is dropped, so the caller never waits.
namespace tvx {

struct H264Tuning {
    // libx264 preset; "veryfast" holds 1080p30 with room on two cores.
    QString preset = QStringLiteral("veryfast");
    // libx264 settings over the preset ("key=value:..."); empty: the preset's own.
    QString x264Params;
    int threads = 0;          // 0: as many as the picture size and rate need (threadsFor)
    QString name = QStringLiteral("stream"); // worker "tavrixel.h264.<name>"
    int maxQueued = 3;        // pictures in hand (100 ms at 30 fps) before new ones are dropped
    // Runs on the worker before each picture is encoded; tests make a slow machine with it.
    std::function<void()> beforeEncode;
    // Added to the nice value of the worker and of libx264's threads once
    // the session is open: an encode that must give way when the processor
    // is short (0: none).
    int niceness = 0;
    // A throwaway session first (see warmUp); an owner that holds its
    // pictures while the encoder opens has no use for it.
    bool warmUp = true;
};

class H264Encoder final {
public:
    using Tuning = H264Tuning;

    struct Stats {
        std::uint64_t delivered = 0; // frames handed to onFrame
        std::uint64_t dropped = 0;   // pictures not encoded (busy worker, no session, wrong size)
        int errors = 0;              // since construction or the last rebuild
        int rebuilds = 0;
        int kbps = 0;
    };

    // Errors in a row (since the last rebuild) that make the encoder rebuild itself.
    static constexpr int kErrorsBeforeRebuild = 10;
    // Pictures a throwaway session encodes before the real session opens.
    static constexpr int kWarmUpPictures = 4;

    H264Encoder(int width, int height, int fps, int kbps, int keyframeSeconds, Tuning tuning = {});
    ~H264Encoder();
    H264Encoder(const H264Encoder &) = delete;
    H264Encoder &operator=(const H264Encoder &) = delete;

    // Receives every frame, on the encoder's worker thread. Any thread may
    // call it; when it returns, a delivery to the old callback that had
    // already begun has ended, so its owner may go.
    void setOnFrame(std::function<void(const EncodedVideo &)> onFrame);

    // Pictures must be of the encoder's size; `ms` is the engine time of the
    // picture. Keyframes come every keyframeSeconds of these times, however
    // many pictures were dropped in between. Any thread may feed. False when
    // the picture was dropped.
    bool encode(const YuvPicture &picture, qint64 ms);
    // The same picture at each of `times`, in one place of the queue: the
    // slots a late tick skipped, which a burst of their own would overflow.
    // `insist`: queued past maxQueued (up to twice it) all the same, for a
    // caller that cannot wait any longer for a picture.
    bool encode(const YuvPicture &picture, std::vector<qint64> times, bool insist = false);
    // Pictures held while the encoder could not take them yet, all queued in
    // one place, past any bound: the caller bounded them already.
    struct TimedPicture {
        YuvPicture picture;
        std::vector<qint64> times;
    };
    void encodeHeld(std::vector<TimedPicture> pictures);
    // Converts first, on the calling thread (callers take turns on one
    // converter); prefer sharing one converted picture.
    void encode(const QImage &picture, qint64 ms);
    void setBitrate(int kbps);
    // The next picture becomes a keyframe; also brings back a missing session.
    void requestKeyframe();
    // Retires the encoder for good: nothing is encoded or delivered after it
    // returns (a delivery in flight is waited for, unless called from it).
    void invalidate();

    // Counts an encoder failure; the tenth since the last rebuild rebuilds the session.
    void noteError();
    // Blocks until every picture offered so far has been encoded and delivered.
    void waitIdle();

    bool hasSession() const { return hasSession_.load(); }
    // Pictures in hand: waiting, or being encoded.
    int backlog() const { return worker_.pending(); }
    QByteArray avcC() const;
    Stats stats() const;
    int width() const { return width_; }
    int height() const { return height_; }
    int fps() const { return fps_; }

    // libx264's threads for a picture size and rate: one per quarter of
    // 1080p30, at least one, at most the cores the process may use.
    static int threadsFor(int width, int height, int fps);
    // An AVC decoder configuration record (4-byte NAL lengths) from the
    // parameter sets: set 0 the SPS, set 1 the PPS; empty when they do not do.
    static QByteArray buildAvcC(const std::vector<QByteArray> &parameterSets);
    // Annex B NAL units (start-code separated) of a byte range.
    static std::vector<QByteArray> splitAnnexB(const std::uint8_t *data, int size);

private:
    AVCodecContext *openSession(int kbps);
    void warmUp(int kbps);
    void lowerPriority(int niceness);
    void encodeNow(const YuvPicture &picture, qint64 ms);
    void deliver(const AVPacket *packet);
    // A new session at the given rate; `onlyWhenMissing`: none when one is open.
    void rebuild(bool onlyWhenMissing);
    void replaceSession(int kbps);
    void closeSession();
    // True when the session was made anew (its next frame must be a keyframe).
    bool applyBitrate(int kbps);
    // Waits for a delivery in flight, unless called from within it.
    void waitForDelivery();

    const int width_;
    const int height_;
    const int fps_;
    const int keyframeSeconds_;
    const Tuning tuning_;

    // Worker-thread state: only jobs on `worker_` touch these.
    AVCodecContext *ctx_ = nullptr;
    int sessionKbps_ = 0;
    qint64 lastPts_ = -1;
    std::optional<qint64> lastKeyMs_; // engine time of the last keyframe out
    std::map<qint64, qint64> msByPts_;

    mutable std::mutex flagLock_;
    bool forceKey_ = true;
    int errors_ = 0;
    bool invalidated_ = false;
    bool rebuildQueued_ = false;
    QByteArray avcC_;
    std::function<void(const EncodedVideo &)> onFrame_;
    Stats stats_;

    std::atomic<int> kbps_;
    std::atomic<bool> hasSession_{false};
    std::mutex deliveryLock_; // held while a frame is handed to onFrame
    std::mutex converterLock_;
    YuvConverter converter_;
    SerialWorker worker_;
};

} // namespace tvx
