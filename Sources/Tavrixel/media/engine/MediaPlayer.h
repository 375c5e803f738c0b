#pragma once

#include "core/MediaClock.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

namespace tvx {

class MediaAudioTap;

// Plays one video (or sound) file: a worker thread "tavrixel.media" reads and
// decodes ahead, pictures are picked by the media clock, and the sound goes
// out through the tap as its time comes. Made paused at the start; at the end
// it pauses on the last frame and reports the end once.
class MediaPlayer final {
public:
    // A decoded source frame; `number` grows with each new one.
    struct Picture {
        std::shared_ptr<const AVFrame> frame;
        quint64 number = 0;
    };

    // None, with the reason in Portuguese in `why`, when the file cannot be
    // opened or holds nothing we can decode.
    static std::shared_ptr<MediaPlayer> open(const QString &path, MediaClock &clock, QString *why = nullptr,
                                             int decodeThreads = 2);
    ~MediaPlayer();
    MediaPlayer(const MediaPlayer &) = delete;
    MediaPlayer &operator=(const MediaPlayer &) = delete;

    void play();
    void pause();
    bool playing() const;
    // Frame-exact: the picture becomes the last frame whose time is not
    // after the target, which is at least 0 and, for a known length, at most
    // 0.05 s before the end.
    void seek(double seconds);
    // True from a seek until its first picture (or sound) is decoded.
    bool seeking() const;
    // Seconds from the first frame; the end once it has been reached.
    double currentTime() const;
    // 0 when the file does not say.
    double duration() const { return duration_; }
    void setVolume(double volume);  // clamped to 0…1
    double volume() const;
    bool hasVideo() const { return video_ != nullptr; }
    bool hasAudio() const { return audio_ != nullptr; }
    // Clockwise degrees the pictures are turned to stand upright.
    int rotation() const { return rotation_; }
    // Identifies this player among all made in the process.
    quint64 serial() const { return serial_; }
    // Pictures dropped undecoded because the decoder was behind the clock.
    quint64 skippedPictures() const { return skippedPictures_.load(); }

    void setTap(std::shared_ptr<MediaAudioTap> tap);
    // Called once, on the player's thread, when playback reaches the end.
    void setEnded(std::function<void()> ended);

    // The last frame whose time is not after the position now (the first
    // before its time); none while seeking or before the first is decoded.
    Picture frameNow() { return frameAt(0); }
    // The same for the position at `time` on the player's clock, so an
    // output that asks for its own tick's time never takes a neighbour frame
    // because it woke late. No time (0 or less), or one far from now
    // (another clock's), means now.
    Picture frameAt(double time);

private:
    struct Timed {
        std::shared_ptr<AVFrame> frame;
        double time = 0;
        double end = 0;
        quint64 number = 0;
        int handed = 0;  // samples of a sound block already given to the tap
    };

    MediaPlayer(MediaClock &clock);
    bool openFile(const QString &path, int threads, QString *why);
    bool decodeFirst();
    void decodeAhead();
    void run();
    // Reads one packet and queues what it decodes; false at the end of the file.
    bool decodeSome();
    // The video packet in hand is dropped to catch up with the clock.
    bool skipLateVideo();
    void receive(AVCodecContext *codec, bool video);
    void queueVideo(AVFrame *frame);
    void pushPicture(Timed t);
    void queueAudio(AVFrame *frame);
    // `back`: seconds before the target to look for a key frame from.
    void doSeek(double target, double back = 0);
    void deliverAudio();
    bool checkEnd();
    bool wantsMore();

    // The following need lock_ held.
    double positionLocked(double now) const;
    void pruneLocked(double position);
    void finishSeekLocked();
    // The newest picture decoded ends before the position.
    bool videoBehindLocked(double position) const;

    MediaClock &clock_;
    const quint64 serial_;
    // Owned by the worker once it runs (by the opening thread before).
    AVFormatContext *format_ = nullptr;
    AVCodecContext *video_ = nullptr;
    AVCodecContext *audio_ = nullptr;
    AVPacket *packet_ = nullptr;
    int videoStream_ = -1;
    int audioStream_ = -1;
    double videoBase_ = 0;  // seconds per tick
    double audioBase_ = 0;
    double origin_ = 0;     // stream time of the first frame
    double frameLength_ = 0;
    double duration_ = 0;
    int rotation_ = 0;
    std::optional<double> skipVideoBefore_;
    std::optional<double> skipAudioBefore_;
    std::optional<Timed> seekCandidate_;  // the latest frame not after a seek's target
    double seekBack_ = 0;
    bool seekAgain_ = false;
    double lastVideoEnd_ = 0;
    bool videoGap_ = false;  // dropping pictures until the next key frame
    std::atomic<quint64> skippedPictures_{0};

    mutable std::mutex lock_;
    std::condition_variable wake_;
    // Guarded by lock_:
    bool quit_ = false;
    bool kicked_ = false;  // something the worker should look at at once
    bool playing_ = false;
    bool ended_ = false;
    bool endOfFile_ = false;
    bool seeking_ = false;
    std::optional<double> seekTo_;
    double anchorPosition_ = 0;
    double anchorTime_ = 0;
    double volume_ = 1;
    double endTime_ = 0;
    quint64 nextNumber_ = 1;
    std::deque<Timed> pictures_;
    std::deque<Timed> sounds_;
    std::shared_ptr<MediaAudioTap> tap_;
    std::shared_ptr<std::function<void()>> endedCallback_;

    std::thread worker_;
};

} // namespace tvx
