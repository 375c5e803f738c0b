#pragma once

#include "core/SerialWorker.h"
#include "streaming/AACEncoder.h"
#include "streaming/EncodedVideo.h"
#include "streaming/H264Encoder.h"
#include "core/StreamSettings.h"
#include "streaming/YuvPicture.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

struct AVFormatContext;
struct AVStream;

// Writes one picture format of the programme with the programme sound to a
// QuickTime or MPEG-4 file: H.264 and AAC stereo at 192 kbit/s. The file is
// fragmented (every 10 s for QuickTime, at every keyframe for MPEG-4), so a
// recording cut short by a crash, a power loss or a full disk still plays up
// to its last whole fragment. Time zero is the first picture; sound before it
// is not recorded.
//
// Video comes either as pictures, encoded by the recorder's own encoder at the
// recording's rate, or as the stream encoder's frames when one encode serves
// both (then the file has the stream's rate and keyframes).
namespace tvx {

struct RecorderOptions {
    enum class Video { pictures, encodedFrames };
    Video video = Video::pictures;
    // The recorder's own encoder. At twice the stream's rate "ultrafast" keeps
    // up beside a "veryfast" stream encoder at 1080p30 on two cores.
    QString preset = QStringLiteral("ultrafast");
    // libx264 settings over the preset (see H264Tuning::x264Params).
    QString x264Params;
    // Pictures in hand before the recording gives way (0: a second of them).
    // Its encode runs at a lower priority, so it may stand still for a
    // moment on a machine that has the room to catch up after.
    int maxQueuedPictures = 0;
    // Frames, and apart from them sound blocks, waiting for the disk before
    // new ones of their kind are dropped (8 s of frames at 30 fps, 2.4 s of
    // sound): a stalled disk never grows memory.
    int maxQueuedWrites = 240;
    // Pictures held while the file and the encoder open (2 s of 1080p or
    // 9:16 at 30 fps); past it the last one held stands for the next, and
    // they count as lost.
    qint64 maxHeldBytes = qint64(192) << 20;
    // See H264Tuning::beforeEncode.
    std::function<void()> beforeEncode;
    // Runs on the writer before each frame or sound block is written; tests
    // hold the writer with it as a busy disk would.
    std::function<void()> beforeWrite;
    // The recorder's own encode gives way to the streams' and to the
    // programme's composition when the processor is short: the audience
    // watching now comes first. Not its writer: the file's sound is encoded
    // there as it comes (a few hundredths of a core), which a lowered thread
    // on an overloaded machine cannot keep up with, losing the sound and the
    // pictures queued behind it.
    int niceness = 10;
};

class Recorder final {
public:
    using Completion = std::function<void(const QString &path, const QString &error)>;

    // Creates the file and starts writing. None when the file cannot be
    // created, with the reason (in Portuguese) in `error`.
    static std::unique_ptr<Recorder> create(const QString &path, RecordContainer container, int width,
                                            int height, int fps, int kbps, QString *error,
                                            RecorderOptions options = {});
    // The same in three steps, for a caller that opens on another thread:
    // the recording takes pictures and sound from `make` on and holds them
    // until `begin` (opening takes hundreds of milliseconds, more on a busy
    // machine, and the operator's recording starts when asked).
    static std::unique_ptr<Recorder> make(const QString &path, RecordContainer container, int width, int height,
                                          int fps, int kbps, RecorderOptions options = {});
    // Creates the file and the encoder; false with the reason.
    bool open(QString *error);
    // Writes what was held, then what comes.
    void begin();
    // Writes nothing, now or later, unless begun already; `reason` is its
    // error (empty for one stopped before it opened, or given up because
    // the other version could not open).
    void abandon(const QString &reason);
    // Finishes the file if `finish` was not called, and waits for it.
    ~Recorder();
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    // Called once, on the writer's thread, the moment writing fails (disk
    // full, folder removed); everything after that is ignored. A failure
    // that leaves no picture says so ("…; nada foi gravado").
    void setOnError(std::function<void(const QString &reason)> onError);
    bool failed() const;
    QString error() const;
    // Called once, on the writer's thread, when the first picture is in the
    // file, with the engine time of that picture.
    void setOnFirstPicture(std::function<void(qint64 ms)> onFirstPicture);

    // Any thread may append, also while another finishes: what comes after
    // finish is ignored, what came before is in the file. A picture the
    // encoder has no room for is dropped, unless `keep`: a caller that gives
    // way already, and without it would leave the file too long with no
    // picture, has it queued past the bound (up to twice it).
    void appendVideo(const YuvPicture &picture, qint64 ms, bool keep = false);
    // The same picture at each of `times` (slots a late tick skipped).
    void appendVideo(const YuvPicture &picture, std::vector<qint64> times, bool keep = false);
    void appendEncoded(const EncodedVideo &frame);
    // One block of programme sound whose first sample has engine time `ms`.
    void appendAudio(const float *left, const float *right, int frames, qint64 ms);
    // Closes the file; `completion` runs on the writer's thread once it is
    // complete (at once when writing had already failed), with an empty error for a good file.
    // A file with no whole fragment (stopped before its first picture, or a
    // disk that filled within the first) plays nowhere and is removed.
    // Runs `work` on the writer's thread after everything queued before it.
    void afterWrites(std::function<void()> work);
    void finish(Completion completion);
    // No picture of the recording is in a file: known once it is finished,
    // or from a failure that wrote nothing more.
    bool recordedNothing() const;
    // How much of the recording the file keeps, in milliseconds: up to its
    // last whole fragment while it is written, all of it once finished well.
    qint64 keptMs() const { return keptMs_.load(); }

    QString path() const { return path_; }
    // The picture of engine time `ms`, given up so the streams keep theirs:
    // the previous picture stays on screen longer, up to the last slot
    // offered when the file finishes, so its length stays right.
    void skipPicture(qint64 ms);
    // The REC stopped at engine time `ms`: slots before it that no picture
    // reached yet (a tick behind on a busy machine) show the last picture
    // on, and count as lost.
    void endAt(qint64 ms);
    // Pictures missing from the file: skipped, dropped because the
    // recorder's own encoder was behind, or encoded and dropped by the writer.
    std::uint64_t droppedPictures() const;
    // Of those, the pictures skipped for the streams.
    std::uint64_t skippedPictures() const;
    // Pictures encoded into the file.
    std::uint64_t encodedPictures() const { return readyEncoder() ? readyEncoder()->stats().delivered : 0; }
    // Pictures waiting for the recorder's encoder or being encoded.
    int backlog() const { return readyEncoder() ? readyEncoder()->backlog() : 0; }
    // The encoder holds all the pictures it may: the recording is behind.
    bool full() const { return readyEncoder() && readyEncoder()->backlog() >= queuedPictures(); }
    // Frames and sound blocks dropped because the writer was behind (a full
    // queue). Video resumes at the next keyframe, asked for at once when the
    // recorder encodes the pictures itself; a sound gap becomes silence.
    std::uint64_t droppedWrites() const;
    // Blocks until everything appended so far is in the file's buffers.
    void waitIdle();

    // What a cut left out of the file.
    struct CutLoss {
        int pictures = 0;    // encoded or waiting for the encoder
        int soundBlocks = 0; // of about 10 ms each
    };
    // Closes the file as it stands, after the write in progress: what is
    // still queued is dropped, and counted. The file keeps what reached it
    // and plays. For a quit that cannot wait for a slow disk.
    CutLoss cutShort();

private:
    Recorder(QString path, RecordContainer container, int width, int height, int fps, int kbps,
             RecorderOptions options);
    enum class Opening { waiting, open, givenUp };
    // The encoder once `begin` made it usable from any thread.
    H264Encoder *readyEncoder() const { return encoderReady_.load() ? encoder_.get() : nullptr; }
    void hold(const YuvPicture &picture, std::vector<qint64> times);
    void noteSlotLocked(qint64 ms) { lastSlotMs_ = std::max(lastSlotMs_.value_or(ms), ms); }
    // The last picture kept again at the last slot offered; caller holds lock_.
    void holdToLastSlotLocked();
    bool makeFile(QString *error);
    int queuedPictures() const { return options_.maxQueuedPictures > 0 ? options_.maxQueuedPictures : fps_; }
    // Queues a frame for the writer; caller holds lock_.
    void queueVideoLocked(const EncodedVideo &frame);
    void muxVideo(const EncodedVideo &frame);
    void muxAudio(std::vector<float> left, std::vector<float> right, qint64 ms, int silenceBefore);
    bool writeHeader(const QByteArray &avcC);
    void writeAudio(const AACEncoder::Packet &packet);
    void writePacket(struct AVPacket *packet);
    void checkFileStillThere();
    bool holdsNothing() const;
    void removeIfNothing();
    void cutToWholeFragments();
    void fail(const QString &reason);
    void failWriting(int averror);
    void finalize(const Completion &completion);
    void writeTrailer();

    const QString path_;
    const RecordContainer container_;
    const int width_;
    const int height_;
    const int fps_;
    const int kbps_;
    const RecorderOptions options_;

    // Writer-thread state.
    AVFormatContext *fmt_ = nullptr;
    AVStream *videoStream_ = nullptr;
    AVStream *audioStream_ = nullptr;
    std::unique_ptr<AACEncoder> aac_;
    bool headerWritten_ = false;
    std::optional<qint64> audioBase_; // samples from time zero to the first recorded sound
    std::deque<AACEncoder::Packet> heldAudio_; // until the header is out
    qint64 lastVideoPts_ = -1;
    qint64 lastAudioPts_ = std::numeric_limits<qint64>::min();
    unsigned long long fileId_[2] = {0, 0}; // device and inode of the file we write
    qint64 wholeBytes_ = 0; // the file's length up to its last whole fragment
    qint64 headerBytes_ = 0; // the length of its header, which plays nothing
    bool closed_ = false; // the file is closed: late writes go nowhere
    bool cut() const;
    bool firstPictureTold_ = false;
    std::atomic<qint64> keptMs_{0};

    mutable std::mutex lock_;
    std::optional<qint64> startMs_;
    bool finished_ = false;
    bool cut_ = false; // cutShort: queued writes are dropped
    bool failed_ = false;
    bool recordedNothing_ = false;
    bool videoGap_ = false;      // a frame was dropped: wait for a keyframe
    int silenceOwed_ = 0;        // sound frames dropped, written as silence
    int queuedFrames_ = 0;       // frames waiting for the writer or being written
    int queuedSound_ = 0;        // the same for sound blocks
    std::uint64_t droppedWrites_ = 0;
    std::uint64_t skippedPictures_ = 0;
    std::uint64_t droppedFrames_ = 0; // encoded frames the writer dropped
    QString error_;
    std::function<void(const QString &)> onError_;
    std::function<void(qint64)> onFirstPicture_;
    // Until it opens, the writer waits and the pictures are held here.
    Opening opening_ = Opening::waiting;
    bool openBusy_ = false; // the file is being made: the writer waits for it
    std::condition_variable openingChanged_;
    std::vector<H264Encoder::TimedPicture> held_;
    // The last picture in the encoder's hands and the last slot offered:
    // a recording that gave way at its end keeps that picture up to the stop.
    H264Encoder::TimedPicture lastKept_;
    std::optional<qint64> lastSlotMs_;
    qint64 heldBytes_ = 0;
    std::uint64_t heldLost_ = 0;
    std::uint64_t unmadeSlots_ = 0; // slots before the stop no picture reached
    std::atomic<bool> encoderReady_{false};

    SerialWorker worker_;
    std::unique_ptr<H264Encoder> encoder_; // declared after the worker: it posts into it
};

} // namespace tvx
