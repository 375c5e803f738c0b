#pragma once

#include "devices/MultiviewInfo.h"
#include "audio/AudioMixer.h"
#include "streaming/BitrateState.h"
#include "streaming/PictureScaler.h"
#include "streaming/RTMPEndpoint.h"
#include "streaming/RTMPSession.h"
#include "core/CallSite.h"
#include "core/StreamSettings.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The programme engine: composes one programme frame per video period from
// the source on air (cut or fade), burns the graphics in, derives the 9:16
// version, feeds the H.264 encoders and the recorders, runs the audio clock
// through the mixer into the recorders and the one AAC encoder, fans the
// encoded media out to one RTMP publisher per destination, and adapts each
// format's bitrate to the network.
//
// Threads: the controller calls every public operation on the main thread;
// the video tick runs on "tavrixel.stream.video", the audio tick on
// "tavrixel.stream.audio", the adaptation on "tavrixel.stream.adapt", the
// opening of encoders and publishers on "tavrixel.stream.open". One
// lock guards the shared fields and is held only to copy or swap them: no
// pixel, encoder, recorder or publisher work happens under it, and it is
// never held while waiting for another thread.
namespace tvx {

class AACEncoder;
class CaptureHub;
class Frame;
class FramePool;
class FrameSlot;
class H264Encoder;
class Recorder;
class RecordingYield;
class StripeWorkers;
class Renderer;
class RTMPPublisher;
class SerialWorker;
class SteadyTicker;
class YuvConverter;
class YuvPicture;

class StreamEngine final {
public:
    struct VideoConfig {
        int width = 1920;
        int height = 1080;
        int fps = 30;
        bool burnGraphics = true;
        VerticalSettings vertical;
        // Compose the 9:16 version even with no vertical encoder or recorder.
        bool needVertical = false;
        BitrateMode bitrateMode = BitrateMode::stable;

        // From the stream settings; the 9:16 version is wanted when it is
        // recorded, streamed to an enabled destination or shown.
        static VideoConfig from(const StreamSettings &settings, bool verticalShown = false);
        bool operator==(const VideoConfig &) const = default;
    };

    // What the multiview screen shows; written whole by the stream control,
    // read as it stands by the screen output.
    using MultiviewTile = tvx::MultiviewTile;
    using MultiviewInfo = tvx::MultiviewInfo;

    struct VideoStats {
        double fps = 0;
        double avgMs = 0;
        double maxMs = 0;
        int late = 0;
    };

    struct PublisherStats {
        quint64 bytes = 0;
        quint64 dropped = 0;
        double buffer = 0; // send-buffer fill, 0…1
    };

    struct Bitrate {
        int current = 0;
        int target = 0;
    };

    // path, error (empty for a good file), and how much of the recording is
    // left in it, in milliseconds (0: nothing; the file is gone, or goes once closed)
    using RecordingCompletion = std::function<void(const QString &path, const QString &error, qint64 keptMs)>;

    explicit StreamEngine(Renderer &renderer);
    ~StreamEngine();
    StreamEngine(const StreamEngine &) = delete;
    StreamEngine &operator=(const StreamEngine &) = delete;

    // --- programme ------------------------------------------------------
    void configure(const VideoConfig &config);
    VideoConfig config() const;
    // Puts a slot on air (none: black) with a fade of `fade` seconds; 0 cuts.
    void setProgram(std::shared_ptr<FrameSlot> slot, double fade);
    // Starts the video, audio and adaptation timers; nothing when running.
    void start();
    // Runs `then` once, on the video thread, when the next video tick has
    // composed the programme: the encoders have a picture from then on.
    // Dropped by stop().
    void afterNextTick(std::function<void()> then);
    // Stops every publisher, cancels the timers, forgets the last frames.
    // Recordings are left alone: stop them first.
    void stop();
    bool running() const { return running_; }
    // Video statistics since the previous call, then reset.
    VideoStats takeVideoStats();

    // The last composed frames (none before the first tick and after stop).
    // A frame handed out is never written again.
    std::shared_ptr<const Frame> lastH() const;
    std::shared_ptr<const Frame> lastV() const;
    // Horizontal frames composed since the engine was made.
    qint64 renderedFrames() const { return renderedFrames_.load(); }

    MultiviewInfo multiviewInfo() const;
    void setMultiviewInfo(MultiviewInfo info);

    AudioMixer &mixer() { return mixer_; }
    // The capture feeds; their sound goes straight into the mixer.
    CaptureHub &hub() { return *hub_; }

    // --- publishers -------------------------------------------------------
    // Makes, wires and starts the publisher of one destination; `onState` is
    // called on the publisher's thread. Returns at once: the destination
    // counts as having a publisher from now on, and the encoders and the
    // publisher are made on "tavrixel.stream.open". Stopped before that is
    // done, nothing is made and nothing is reported.
    void startPublisher(const QUuid &id, const QString &name, const RTMPEndpoint &endpoint, StreamFormat format,
                        const StreamSettings &settings, std::function<void(const RTMPPublisherState &)> onState);
    // Waits until the publishers and recordings being opened are started or dropped.
    void waitForOpenings();
    // Runs on the opening thread before each publisher or recording is
    // opened. Tests make a slow opening with it.
    void setBeforeOpen(std::function<void()> hook);
    bool hasPublisher(const QUuid &id) const;
    std::vector<QUuid> publisherIDs() const;
    // Stops and forgets one destination's publisher and drops encoders no
    // publisher needs any more; false when it had none.
    bool stopPublisher(const QUuid &id);
    // Stops and forgets every publisher; a stream-log line says why and where.
    void stopOutputs(const QString &reason = {}, CallSite where = CallSite::here());
    std::map<QUuid, PublisherStats> publisherStats();
    void releaseIdleEncoders();

    // --- adaptive bitrate -----------------------------------------------------
    // Current and configured rate of a format while its encoder exists.
    std::optional<Bitrate> videoBitrate(StreamFormat format) const;
    BitrateState bitrateState(StreamFormat format) const;
    // The operator asks for a higher rate; applied at the next adaptation tick.
    void raiseQuality();

    // --- recording ------------------------------------------------------------
    // Records the versions given (an empty path: that version is not
    // recorded) from now on. Their files open on the opening thread (hundreds
    // of milliseconds, seconds on a busy machine) while the pictures and the
    // sound are held for them. `opened` runs there once the files record, or
    // with a Portuguese reason when one cannot start; then nothing is
    // recorded. `firstPicture` runs once, on a writer's thread, when the
    // first picture is in a file, with how long ago it was composed. A stop
    // before the files open records nothing, and its completion says so.
    void startRecording(const QString &horizontal, const QString &vertical, const StreamSettings &settings,
                        std::function<void(const QString &error)> opened,
                        std::function<void(qint64 msAgo)> firstPicture = {});
    // Opens as above and waits, for callers with no window (tools, tests).
    bool startRecording(const QString &horizontal, const QString &vertical, const StreamSettings &settings,
                        QString *error);
    // Recording or opening to record.
    bool recording() const;
    // Detaches the recorders and finishes their files; `completion` runs once
    // per file, on the writer's thread, when it is complete.
    void stopRecording(RecordingCompletion completion);
    // Waits until every recording ever stopped, or still opening, is
    // complete; false on timeout.
    bool waitForRecordings(int timeoutMs);
    // Told at once, on the writer's thread, when a recording fails while it
    // runs (disk full, folder removed): its path and the reason.
    void setOnRecordingFailed(std::function<void(const QString &path, const QString &reason)> handler);

    // --- the four video outputs -------------------------------------------------
    // When the machine cannot encode every output in time, the recordings
    // skip pictures first and the streams keep theirs.
    enum class Output { streamH, streamV, recordH, recordV };
    struct OutputStats {
        quint64 encoded = 0; // pictures encoded
        quint64 dropped = 0; // pictures lost: skipped for the streams, or the encoder or writer was behind
        quint64 yielded = 0; // of those, the pictures a recording skipped for the streams
        int backlog = 0;     // pictures waiting for the encoder or being encoded
    };
    // Of the output's current encoder or recording (zero when there is none).
    OutputStats outputStats(Output output) const;
    // Runs on each encoder's thread before every picture it encodes; encoders
    // and recordings made after the call use it. Tests make a slow machine with it.
    void setBeforeEncode(std::function<void(Output)> hook);

    // --- the controller's settings road and shut-down ----------------------------
    // Video configuration and mixer from the stream settings.
    void applySettings(const StreamSettings &settings);
    // Finishes the attached recordings and waits for every recording still
    // being finished, at most `finishLimitMs`; past it each file is closed
    // as it stands (`cutRecordings`). While it waits, `waiting` runs on the
    // calling thread every tenth of a second with the time left.
    void finishRecordings(std::function<void(int msLeft)> waiting = {});
    // Every recording still writing closes its file as it stands; what had
    // not reached it is logged as lost. One whose disk does not let its
    // writer go within `cutGraceMs` is left to it: the caller goes on.
    void cutRecordings();
    static constexpr int finishLimitMs = 10000;
    static constexpr int cutGraceMs = 2000;
    // Tests shorten the limit, and hold the recordings' writes as a slow
    // disk would (recordings made after the call).
    void setFinishLimit(int ms, int graceMs = cutGraceMs)
    {
        limitMs_ = ms;
        graceMs_ = graceMs;
    }
    void setBeforeWrite(std::function<void()> hook);
    void stopTimers();
    void closeAllFeeds();

    // --- one tick now, on the calling thread; for tests and benchmarks with the timers stopped
    void runVideoTick();
    // As the timer runs slot `slot` of its frame grid: the pictures carry the
    // slot's time, and slots skipped since the previous one repeat the last
    // pictures (at most a second of them), so the outputs keep every slot.
    void runVideoTick(qint64 slot);
    void runAudioTick();
    void runAdaptTick();
    // Sets the time origin as `start` does, without timers.
    void resetClock();
    // Audio frames the audio ticks have pulled since the origin.
    qint64 audioFramesProduced() const { return producedFrames_; }

private:
    struct Publisher {
        std::shared_ptr<RTMPPublisher> pub; // none while its encoders open
        StreamFormat format = StreamFormat::horizontal;
        quint64 opening = 0; // which start made the entry
    };
    // Recordings stopped and still being written. Shared with the writers'
    // completions, which may run after the engine is gone; its own lock, so
    // a writer finishing never waits for the engine.
    struct Finishing {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<std::shared_ptr<Recorder>> writing;
        std::vector<std::shared_ptr<Recorder>> done; // released on the opening thread, never on their own
        int opening = 0; // recordings still being opened

        void add(const std::shared_ptr<Recorder> &recorder);
        // The recorder's file is closed: it moves from writing to done.
        void closed(const Recorder *recorder);
    };

    // Past `cutGraceMs`: the recordings still writing are never waited for again.
    void leaveStuckRecordings();
    void restartVideoTimer();
    void gridTick(qint64 slot);
    // The slots a late tick skipped: the recording's last picture again at
    // the times it takes, giving way as for new ones at the others.
    void repeatPicture(const YuvPicture &picture, Recorder *recorder, const std::vector<qint64> &taken,
                       const std::vector<qint64> &skipped);
    void videoTick(qint64 ms);
    // Asks the yield whether the recordings take the picture of `ms`.
    bool recordersTake(const H264Encoder *hEnc, const H264Encoder *vEnc, const Recorder *recH, const Recorder *recV,
                       qint64 ms);
    void audioTick();
    void adaptTick();
    void adaptFormat(StreamFormat format, const std::shared_ptr<H264Encoder> &encoder, double fill, bool canRise,
                     BitrateMode mode, double now);
    std::shared_ptr<Frame> makeBuffer(std::shared_ptr<FramePool> &pool, int width, int height);
    std::shared_ptr<Frame> composeVertical(const Frame &frame, const VideoConfig &config);
    // Each stripe's own scalers: the programme's, and the picture it fades from.
    struct StripeScalers {
        PictureScaler programme, previous;
    };
    // Splits a picture's rows between this thread and a helper, each with
    // scalers of its own, and returns when both halves are done.
    void inStripes(int height, const std::function<void(StripeScalers &, int first, int end)> &work);
    // On the opening thread.
    void openPublisher(const QUuid &id, quint64 opening, const QString &name, const RTMPEndpoint &endpoint,
                       StreamFormat format, const StreamSettings &settings,
                       std::function<void(const RTMPPublisherState &)> onState);
    bool stillOpening(const QUuid &id, quint64 opening) const;
    void beforeOpen();
    void openRecording(quint64 opening, const std::shared_ptr<Recorder> &h, const std::shared_ptr<Recorder> &v,
                       const std::function<void(const QString &)> &opened);
    // Passes on a recording's failure and its first picture.
    void watchRecording(const std::vector<std::shared_ptr<Recorder>> &recorders,
                        std::function<void(qint64 msAgo)> firstPicture);
    // Recorders no longer attached finish their files (never cut), waited for as stopped ones.
    void finishDetached(const std::shared_ptr<Recorder> &h, const std::shared_ptr<Recorder> &v);
    void ensureEncoders(const StreamSettings &settings, bool horizontal, bool vertical);
    void fanOut(const struct EncodedVideo &video, StreamFormat format);
    // Converts one composed picture once and hands it to the format's stream
    // encoder and recorder; a recorder that yields skips it.
    void feedVideo(const Frame &picture, YuvConverter &converter, H264Encoder *encoder, Recorder *recorder,
                   bool recorderTakes, qint64 ms);
    void logDrops(double now);
    void keyframeSoon(StreamFormat format);
    void collectFinished();
    void stopAllPublishers(const QString &reason, CallSite where);
    void retire(std::vector<std::shared_ptr<RTMPPublisher>> stopped);
    void dropEncoders(std::vector<std::shared_ptr<H264Encoder>> encoders);
    double now() const;

    Renderer &renderer_;
    AudioMixer mixer_;
    std::unique_ptr<CaptureHub> hub_; // after the mixer: its feeds push into it

    mutable std::mutex lock_;
    MultiviewInfo multiviewInfo_;
    VideoConfig config_;
    std::shared_ptr<FrameSlot> program_;
    std::shared_ptr<FrameSlot> previous_;
    double fadeStart_ = 0;
    double fadeDuration_ = 0;
    std::shared_ptr<H264Encoder> hEncoder_;
    std::shared_ptr<H264Encoder> vEncoder_;
    std::shared_ptr<AACEncoder> aac_;
    std::map<QUuid, Publisher> publishers_;
    quint64 openings_ = 0;
    std::function<void()> beforeOpen_;
    std::vector<std::function<void()>> afterTick_;
    std::vector<std::shared_ptr<RTMPPublisher>> retired_; // stopped, released on the controlling thread
    std::shared_ptr<Recorder> recH_;
    std::shared_ptr<Recorder> recV_;
    quint64 recordOpening_ = 0; // the recording whose files open; 0: none, opened, or stopped
    bool resetAAC_ = false;
    BitrateState adaptH_;
    BitrateState adaptV_;
    std::shared_ptr<const Frame> lastH_;
    std::shared_ptr<const Frame> lastV_;
    std::function<void(const QString &, const QString &)> onRecordingFailed_;
    std::function<void(Output)> beforeEncode_;
    std::function<void()> beforeWrite_;
    std::atomic<int> limitMs_{finishLimitMs};
    std::atomic<int> graceMs_{cutGraceMs};
    int statFrames_ = 0;
    double statSumMs_ = 0;
    double statMaxMs_ = 0;
    int statLate_ = 0;
    double statSince_ = 0;

    std::atomic<qint64> renderedFrames_{0};
    std::atomic<double> t0_{0};
    std::atomic<bool> running_{false};

    std::shared_ptr<Finishing> finishing_;

    // Video thread only.
    std::shared_ptr<FramePool> hPool_, vPool_, tmpPool_;
    std::vector<std::uint8_t> vBackground_;
    QString vBackgroundKey_;
    std::array<std::unique_ptr<StripeScalers>, 2> scalers_;
    std::unique_ptr<StripeWorkers> stripes_;
    std::unique_ptr<YuvConverter> hConverter_, vConverter_;
    std::unique_ptr<RecordingYield> yield_;

    // Adaptation thread only: drops already written to the stream log.
    std::array<quint64, 4> droppedSeen_{};
    std::array<quint64, 4> droppedUnlogged_{};
    double dropsLoggedAt_ = 0;

    struct Grid {
        qint64 baseMs = 0; // time of slot 0
        int fps = 0;       // 0: the configured rate
        qint64 last = -1;  // the previous slot run
    } grid_;

    // Audio thread only.
    qint64 producedFrames_ = 0;
    std::vector<float> accL_, accR_;
    qint64 aacStartFrames_ = 0;
    qint64 aacPackets_ = 0;

    // Declared last: their threads stop first when the engine goes.
    std::unique_ptr<SteadyTicker> videoTicker_;
    std::unique_ptr<SteadyTicker> audioTicker_;
    std::unique_ptr<SteadyTicker> adaptTicker_;
    // Opens encoders and publishers; its jobs wait on the video ticker.
    std::unique_ptr<SerialWorker> opener_;
};

} // namespace tvx
