#include "streaming/Recorder.h"

#include "core/FileError.h"
#include "streaming/AACEncoder.h"
#include "streaming/FFmpegLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tvx {

namespace {

constexpr int kAudioBitrate = 192000;

QString describe(int averror)
{
    // A missing file while writing means its folder is missing.
    if (averror == AVERROR(ENOENT))
        return fileerror::text(fileerror::Kind::missingFolder);
    // FFmpeg's own texts are English: only negated errno values are named.
    if (averror < 0 && averror > -4096)
        return fileerror::fromErrno(-averror);
    return QStringLiteral("erro do gravador (código %1)").arg(averror);
}

bool statFile(const QString &path, unsigned long long id[2])
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    id[0] = st.st_dev;
    id[1] = st.st_ino;
    return true;
}

} // namespace

bool Recorder::holdsNothing() const { return !headerWritten_ || wholeBytes_ <= headerBytes_; }

void Recorder::removeIfNothing()
{
    if (!holdsNothing())
        return;
    // Only the regular file this recorder made; never anything else at that path.
    struct stat st {};
    const QByteArray file = QFile::encodeName(path_);
    if (::stat(file.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == fileId_[0]
        && st.st_ino == fileId_[1])
        ::unlink(file.constData());
}

// A write cut short (a full disk) leaves half a fragment at the end, and
// players refuse the whole file: it goes back to its last whole fragment,
// which needs nothing after it to play.
void Recorder::cutToWholeFragments()
{
    const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    // Only the regular file this recorder made.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == fileId_[0] && st.st_ino == fileId_[1]
        && st.st_size > wholeBytes_)
        (void)::ftruncate(fd, wholeBytes_);
    ::close(fd);
}

std::unique_ptr<Recorder> Recorder::create(const QString &path, RecordContainer container, int width,
                                           int height, int fps, int kbps, QString *error,
                                           RecorderOptions options)
{
    std::unique_ptr<Recorder> r = make(path, container, width, height, fps, kbps, std::move(options));
    QString reason;
    if (!r->open(&reason)) {
        if (error)
            *error = reason;
        r->abandon(reason);
        return nullptr;
    }
    r->begin();
    return r;
}

std::unique_ptr<Recorder> Recorder::make(const QString &path, RecordContainer container, int width, int height,
                                         int fps, int kbps, RecorderOptions options)
{
    routeFFmpegLog();
    return std::unique_ptr<Recorder>(new Recorder(path, container, width, height, fps, kbps, std::move(options)));
}

Recorder::Recorder(QString path, RecordContainer container, int width, int height, int fps, int kbps,
                   RecorderOptions options)
    : path_(std::move(path)), container_(container), width_(width), height_(height), fps_(std::max(fps, 1)),
      kbps_(kbps), options_(std::move(options)), aac_(AACEncoder::create(kAudioBitrate)),
      worker_(QStringLiteral("tavrixel.recorder"))
{
    // The writer's first job: wait for the file. Sound appended meanwhile
    // queues behind it.
    worker_.post([this] {
        std::unique_lock guard(lock_);
        openingChanged_.wait(guard, [this] { return opening_ != Opening::waiting && !openBusy_; });
    });
}

Recorder::~Recorder()
{
    abandon(QString());
    bool finished;
    {
        std::lock_guard guard(lock_);
        finished = finished_;
    }
    if (!finished)
        finish(nullptr);
    // The encoder delivers into the queue: stop it first, then drain the queue.
    if (encoder_)
        encoder_->waitIdle();
    worker_.waitIdle();
    encoder_.reset();
    worker_.waitIdle();
    if (fmt_) {
        if (fmt_->pb)
            avio_closep(&fmt_->pb);
        avformat_free_context(fmt_);
    }
}

bool Recorder::open(QString *error)
{
    {
        std::lock_guard guard(lock_);
        // Given up first (stopped while it waited to open): nothing to make.
        if (opening_ != Opening::waiting) {
            error->clear();
            return true;
        }
        openBusy_ = true;
    }
    const bool opened = makeFile(error);
    {
        std::lock_guard guard(lock_);
        openBusy_ = false;
    }
    openingChanged_.notify_all();
    return opened;
}

bool Recorder::makeFile(QString *error)
{
    const char *format = container_ == RecordContainer::mov ? "mov" : "mp4";
    const QByteArray file = QFile::encodeName(path_);
    *error = QStringLiteral("Não foi possível gravar");
    if (avformat_alloc_output_context2(&fmt_, nullptr, format, file.constData()) < 0 || !fmt_)
        return false;
    const int opened = avio_open(&fmt_->pb, file.constData(), AVIO_FLAG_WRITE);
    if (opened < 0) {
        *error = describe(opened);
        return false;
    }
    statFile(path_, fileId_);

    videoStream_ = avformat_new_stream(fmt_, nullptr);
    audioStream_ = aac_ ? avformat_new_stream(fmt_, nullptr) : nullptr;
    if (!videoStream_)
        return false;
    AVCodecParameters *v = videoStream_->codecpar;
    v->codec_type = AVMEDIA_TYPE_VIDEO;
    v->codec_id = AV_CODEC_ID_H264;
    v->width = width_;
    v->height = height_;
    v->format = AV_PIX_FMT_YUV420P;
    v->bit_rate = qint64(kbps_) * 1000;
    v->color_range = AVCOL_RANGE_MPEG;
    v->color_space = AVCOL_SPC_BT709;
    v->color_primaries = AVCOL_PRI_BT709;
    v->color_trc = AVCOL_TRC_BT709;
    videoStream_->time_base = {1, 1000};
    videoStream_->avg_frame_rate = {fps_, 1};
    if (audioStream_) {
        avcodec_parameters_from_context(audioStream_->codecpar, aac_->context());
        audioStream_->time_base = {1, 48000};
    }

    if (options_.video == RecorderOptions::Video::pictures) {
        H264Tuning tuning;
        tuning.preset = options_.preset;
        tuning.x264Params = options_.x264Params;
        tuning.name = QStringLiteral("rec");
        tuning.maxQueued = queuedPictures();
        tuning.beforeEncode = options_.beforeEncode;
        tuning.niceness = options_.niceness;
        // The pictures are held while it opens, and queued past any bound after.
        tuning.warmUp = false;
        auto encoder = std::make_unique<H264Encoder>(width_, height_, fps_, kbps_, 2, tuning);
        if (!encoder->hasSession())
            return false;
        // Frames still coming out after finish belong in the file: finish
        // closes it only once the encoder is idle.
        encoder->setOnFrame([this](const EncodedVideo &frame) {
            std::lock_guard guard(lock_);
            queueVideoLocked(frame);
        });
        std::lock_guard guard(lock_);
        encoder_ = std::move(encoder);
    }
    error->clear();
    return true;
}

void Recorder::begin()
{
    {
        std::lock_guard guard(lock_);
        if (opening_ != Opening::waiting)
            return;
        opening_ = Opening::open;
        // Under the lock: what was held goes to the encoder before any new picture.
        if (encoder_ && !held_.empty()) {
            lastKept_ = held_.back();
            encoder_->encodeHeld(std::exchange(held_, {}));
        }
        heldBytes_ = 0;
        encoderReady_ = true;
    }
    openingChanged_.notify_all();
}

void Recorder::abandon(const QString &reason)
{
    {
        std::lock_guard guard(lock_);
        if (opening_ != Opening::waiting)
            return;
        opening_ = Opening::givenUp;
        failed_ = true;
        recordedNothing_ = true;
        error_ = reason;
        held_.clear();
        heldBytes_ = 0;
    }
    openingChanged_.notify_all();
}

void Recorder::hold(const YuvPicture &picture, std::vector<qint64> times)
{
    const qint64 bytes = qint64(picture.width()) * picture.height() * 3 / 2;
    if (!held_.empty() && heldBytes_ + bytes > options_.maxHeldBytes) {
        // The file keeps its length: the last picture held stays on longer.
        heldLost_ += times.size();
        std::vector<qint64> &last = held_.back().times;
        last.insert(last.end(), times.begin(), times.end());
        return;
    }
    heldBytes_ += bytes;
    held_.push_back({picture, std::move(times)});
}

void Recorder::setOnFirstPicture(std::function<void(qint64)> onFirstPicture)
{
    std::lock_guard guard(lock_);
    onFirstPicture_ = std::move(onFirstPicture);
}

void Recorder::setOnError(std::function<void(const QString &)> onError)
{
    std::lock_guard guard(lock_);
    onError_ = std::move(onError);
}

bool Recorder::failed() const
{
    std::lock_guard guard(lock_);
    return failed_;
}

QString Recorder::error() const
{
    std::lock_guard guard(lock_);
    return error_;
}

// Each append hands its work on while still holding the lock that finish
// takes: a picture that passed the check is queued before the file is closed.
void Recorder::appendVideo(const YuvPicture &picture, qint64 ms, bool keep)
{
    appendVideo(picture, std::vector<qint64>{ms}, keep);
}

void Recorder::appendVideo(const YuvPicture &picture, std::vector<qint64> times, bool keep)
{
    std::lock_guard guard(lock_);
    if (finished_ || failed_ || options_.video != RecorderOptions::Video::pictures || times.empty())
        return;
    if (opening_ == Opening::open && !encoder_)
        return;
    if (!startMs_)
        startMs_ = times.front();
    std::erase_if(times, [start = *startMs_](qint64 ms) { return ms < start; });
    if (times.empty())
        return;
    for (const qint64 ms : times)
        noteSlotLocked(ms);
    if (opening_ == Opening::waiting)
        return hold(picture, std::move(times));
    if (encoder_->encode(picture, times, keep))
        lastKept_ = {picture, std::move(times)};
}

void Recorder::skipPicture(qint64 ms)
{
    std::lock_guard guard(lock_);
    if (finished_ || failed_)
        return;
    ++skippedPictures_;
    if (startMs_ && ms >= *startMs_)
        noteSlotLocked(ms);
}

void Recorder::endAt(qint64 ms)
{
    std::lock_guard guard(lock_);
    if (finished_ || failed_ || !lastSlotMs_)
        return;
    // Slots strictly before the stop: one due at the very moment is the next REC's.
    const qint64 unmade = std::max<qint64>(0, (ms - *lastSlotMs_ - 1) * fps_ / 1000);
    unmadeSlots_ += std::uint64_t(unmade);
    *lastSlotMs_ += qint64(std::llround(double(unmade) * 1000.0 / fps_));
}

void Recorder::holdToLastSlotLocked()
{
    if (!encoder_ || !encoderReady_ || lastKept_.picture.isNull() || !lastSlotMs_
        || *lastSlotMs_ <= lastKept_.times.back())
        return;
    // Past the bound: one picture, and without it the file would end up to
    // a second before the stop.
    encoder_->encodeHeld({{lastKept_.picture, {*lastSlotMs_}}});
    lastKept_ = {};
}

std::uint64_t Recorder::droppedPictures() const
{
    const std::uint64_t late = readyEncoder() ? readyEncoder()->stats().dropped : 0;
    std::lock_guard guard(lock_);
    return late + skippedPictures_ + droppedFrames_ + heldLost_ + unmadeSlots_;
}

std::uint64_t Recorder::skippedPictures() const
{
    std::lock_guard guard(lock_);
    return skippedPictures_;
}

void Recorder::appendEncoded(const EncodedVideo &frame)
{
    std::lock_guard guard(lock_);
    if (finished_ || failed_ || options_.video != RecorderOptions::Video::encodedFrames)
        return;
    if (!startMs_) {
        // A file can only start on a keyframe.
        if (!frame.keyframe || frame.avcC.isEmpty())
            return;
        startMs_ = frame.timestamp;
    }
    if (frame.timestamp < *startMs_)
        return;
    queueVideoLocked(frame);
}

void Recorder::queueVideoLocked(const EncodedVideo &frame)
{
    if (videoGap_ && !frame.keyframe) {
        ++droppedWrites_;
        droppedFrames_ += options_.video == RecorderOptions::Video::pictures ? 1 : 0;
        if (encoder_)
            encoder_->requestKeyframe(); // every picture in a gap may be the one that resumes it
        return;
    }
    // Sound comes a hundred blocks a second: were both kinds counted
    // together, a writer behind would find the queue full of sound each time
    // one of the few pictures an overloaded recording keeps comes along.
    videoGap_ = queuedFrames_ >= std::max(options_.maxQueuedWrites, 1);
    if (!videoGap_) {
        ++queuedFrames_;
        worker_.post([this, frame] {
            muxVideo(frame);
            std::lock_guard guard(lock_);
            --queuedFrames_;
        });
    }
    droppedWrites_ += videoGap_ ? 1 : 0;
    droppedFrames_ += videoGap_ && options_.video == RecorderOptions::Video::pictures ? 1 : 0;
    // The file resumes at the next picture the writer has room for, not at
    // a keyframe seconds away (each one meeting a full queue starts the wait again).
    if (videoGap_ && encoder_)
        encoder_->requestKeyframe();
}

void Recorder::appendAudio(const float *left, const float *right, int frames, qint64 ms)
{
    if (frames < 1 || !aac_)
        return;
    std::lock_guard guard(lock_);
    if (finished_ || failed_ || !startMs_ || ms < *startMs_)
        return;
    ms -= *startMs_;
    std::vector<float> l(left, left + frames), r(right, right + frames);
    const int silence = silenceOwed_;
    if (queuedSound_ < std::max(options_.maxQueuedWrites, 1)) {
        ++queuedSound_;
        worker_.post([this, l = std::move(l), r = std::move(r), ms, silence]() mutable {
            muxAudio(std::move(l), std::move(r), ms, silence);
            std::lock_guard guard(lock_);
            --queuedSound_;
        });
        silenceOwed_ = 0;
    } else {
        // The gap is filled with silence later, so sound stays in step with the picture.
        silenceOwed_ += frames;
        ++droppedWrites_;
    }
}

std::uint64_t Recorder::droppedWrites() const
{
    std::lock_guard guard(lock_);
    return droppedWrites_;
}

bool Recorder::writeHeader(const QByteArray &avcC)
{
    AVCodecParameters *v = videoStream_->codecpar;
    v->extradata = static_cast<uint8_t *>(av_mallocz(size_t(avcC.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!v->extradata)
        return false;
    std::copy_n(avcC.constData(), avcC.size(), v->extradata);
    v->extradata_size = int(avcC.size());
    AVDictionary *opts = nullptr;
    if (container_ == RecordContainer::mov) {
        av_dict_set(&opts, "movflags", "frag_keyframe+empty_moov", 0);
        av_dict_set(&opts, "min_frag_duration", "10000000", 0); // 10 s
    } else {
        // A fragment at every keyframe: an interrupted file loses only its last seconds.
        av_dict_set(&opts, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    }
    const int written = avformat_write_header(fmt_, &opts);
    av_dict_free(&opts);
    if (written < 0) {
        failWriting(written);
        return false;
    }
    headerWritten_ = true;
    avio_flush(fmt_->pb);
    if (fmt_->pb->error < 0) {
        failWriting(fmt_->pb->error);
        return false;
    }
    headerBytes_ = wholeBytes_ = avio_tell(fmt_->pb);
    return true;
}

void Recorder::writePacket(AVPacket *packet)
{
    if (closed_ || failed())
        return;
    const int written = av_interleaved_write_frame(fmt_, packet);
    if (written >= 0) {
        // Hand finished fragments to the system at once: a killed process loses nothing written.
        avio_flush(fmt_->pb);
        // The muxer hands over whole fragments only, each in one call.
        if (fmt_->pb->error >= 0)
            wholeBytes_ = avio_tell(fmt_->pb);
    }
    // A packet the muxer refuses is not the disk's fault.
    if (written == AVERROR(EINVAL) && fmt_->pb->error >= 0)
        fail(QStringLiteral("o gravador recusou um pacote inválido de som ou imagem"));
    else if (written < 0 || fmt_->pb->error < 0)
        failWriting(written < 0 ? written : fmt_->pb->error);
}

void Recorder::checkFileStillThere()
{
    if (failed())
        return;
    // Writing into a file whose folder was removed succeeds and loses everything.
    unsigned long long id[2] = {0, 0};
    if (!statFile(path_, id) || id[0] != fileId_[0] || id[1] != fileId_[1])
        fail(QStringLiteral("o arquivo da gravação foi removido ou movido"));
}

void Recorder::muxVideo(const EncodedVideo &frame)
{
    if (cut())
        return;
    if (options_.beforeWrite)
        options_.beforeWrite();
    if (closed_ || failed())
        return;
    const bool first = !headerWritten_;
    if (first && (!frame.keyframe || !writeHeader(frame.avcC)))
        return;
    qint64 startMs;
    {
        std::lock_guard guard(lock_);
        startMs = startMs_.value_or(frame.timestamp);
    }
    const qint64 pts = std::max(frame.timestamp - startMs, lastVideoPts_ + 1);
    lastVideoPts_ = pts;
    AVPacket *packet = av_packet_alloc();
    if (!packet || av_new_packet(packet, int(frame.data.size())) < 0) {
        av_packet_free(&packet);
        return;
    }
    std::copy_n(frame.data.constData(), frame.data.size(), packet->data);
    packet->stream_index = videoStream_->index;
    packet->pts = packet->dts = av_rescale_q(pts, {1, 1000}, videoStream_->time_base);
    packet->duration = av_rescale_q(1, {1, fps_}, videoStream_->time_base);
    if (frame.keyframe)
        packet->flags |= AV_PKT_FLAG_KEY;
    const qint64 before = wholeBytes_;
    writePacket(packet);
    av_packet_free(&packet);
    // A keyframe closes the fragment before it: the file holds up to it.
    if (frame.keyframe && wholeBytes_ > before)
        keptMs_ = pts;
    // The sound held for the header follows the first picture. Given first,
    // more than the muxer's 10 s of interleaving went out ahead of it, and
    // the picture then started before the file did: FFmpeg aborts the
    // program at the next fragment or the trailer.
    if (first) {
        for (const AACEncoder::Packet &p : heldAudio_)
            writeAudio(p);
        heldAudio_.clear();
    }
    if (frame.keyframe)
        checkFileStillThere(); // a stat every couple of seconds costs nothing
    if (!firstPictureTold_ && !failed()) {
        firstPictureTold_ = true;
        std::function<void(qint64)> told;
        {
            std::lock_guard guard(lock_);
            told = onFirstPicture_;
        }
        if (told)
            told(startMs + pts);
    }
}

void Recorder::muxAudio(std::vector<float> left, std::vector<float> right, qint64 ms, int silenceBefore)
{
    if (cut())
        return;
    if (options_.beforeWrite)
        options_.beforeWrite();
    if (closed_ || failed() || !audioStream_)
        return;
    if (!audioBase_)
        audioBase_ = ms * 48;
    else if (silenceBefore > 0) {
        left.insert(left.begin(), size_t(silenceBefore), 0.0f);
        right.insert(right.begin(), size_t(silenceBefore), 0.0f);
    }
    for (AACEncoder::Packet &p : aac_->encodePackets(left.data(), right.data(), int(left.size()))) {
        p.pts += *audioBase_;
        if (headerWritten_)
            writeAudio(p);
        else
            heldAudio_.push_back(std::move(p));
    }
}

void Recorder::writeAudio(const AACEncoder::Packet &p)
{
    // An encoder that started again repeats its first packet's time.
    if (p.pts <= lastAudioPts_)
        return;
    lastAudioPts_ = p.pts;
    AVPacket *packet = av_packet_alloc();
    if (!packet || av_new_packet(packet, int(p.data.size())) < 0) {
        av_packet_free(&packet);
        return;
    }
    std::copy_n(p.data.constData(), p.data.size(), packet->data);
    packet->stream_index = audioStream_->index;
    // The muxer may change the stream's time base when it writes the header.
    packet->pts = packet->dts = av_rescale_q(p.pts, {1, 48000}, audioStream_->time_base);
    packet->duration = av_rescale_q(p.duration, {1, 48000}, audioStream_->time_base);
    packet->flags |= AV_PKT_FLAG_KEY;
    writePacket(packet);
    av_packet_free(&packet);
}

void Recorder::fail(const QString &reason)
{
    std::function<void(const QString &)> onError;
    {
        std::lock_guard guard(lock_);
        if (failed_)
            return;
        failed_ = true;
        error_ = reason;
        onError = onError_;
    }
    // The pictures still queued would only be encoded to be thrown away, and
    // whoever releases the recorder would wait for them.
    if (encoder_)
        encoder_->invalidate();
    if (onError)
        onError(reason);
}

// Once a write failed nothing more reaches the file, which keeps only its
// whole fragments: with none, no picture of the recording is left.
void Recorder::failWriting(int averror)
{
    if (!holdsNothing())
        return fail(describe(averror));
    {
        std::lock_guard guard(lock_);
        recordedNothing_ = true;
    }
    fail(describe(averror) + QStringLiteral("; nada foi gravado"));
}

bool Recorder::recordedNothing() const
{
    std::lock_guard guard(lock_);
    return recordedNothing_;
}

void Recorder::afterWrites(std::function<void()> work)
{
    worker_.post(std::move(work));
}

void Recorder::finish(Completion completion)
{
    bool wasFailed;
    {
        std::lock_guard guard(lock_);
        if (finished_)
            return;
        if (!failed_)
            holdToLastSlotLocked();
        finished_ = true;
        wasFailed = failed_;
    }
    if (wasFailed) {
        // The failure is known already: say so at once; the writer closes the file behind
        // (queued first, so what the completion queues after it runs once the file is closed).
        worker_.post([this] { finalize(nullptr); });
        if (completion)
            completion(path_, error());
        return;
    }
    // The encoder's last frames are posted into the queue as it drains; the
    // file is closed after them.
    worker_.post([this, completion] {
        if (encoder_)
            encoder_->waitIdle();
        worker_.post([this, completion] { finalize(completion); });
    });
}

void Recorder::finalize(const Completion &completion)
{
    bool writeFailed = false;
    if (fmt_ && fmt_->pb) {
        // A recording stopped before its first picture is no failure: it
        // leaves nothing, and says so.
        if (headerWritten_)
            writeTrailer();
        checkFileStillThere();
        writeFailed = avio_closep(&fmt_->pb) < 0;
    }
    closed_ = true;
    if (writeFailed)
        cutToWholeFragments();
    // A header alone plays in no player.
    removeIfNothing();
    if (holdsNothing())
        keptMs_ = 0;
    {
        std::lock_guard guard(lock_);
        recordedNothing_ = recordedNothing_ || holdsNothing();
    }
    if (completion)
        completion(path_, error());
}

// Also after a failure: what the muxer still holds (up to 10 s of a
// QuickTime fragment) goes into the file, which then plays to its end.
void Recorder::writeTrailer()
{
    if (!failed() && aac_ && audioBase_)
        for (AACEncoder::Packet &p : aac_->flush()) {
            p.pts += *audioBase_;
            writeAudio(p);
        }
    const int done = av_write_trailer(fmt_);
    avio_flush(fmt_->pb);
    if (done < 0 || fmt_->pb->error < 0)
        failWriting(done < 0 ? done : fmt_->pb->error);
    else {
        wholeBytes_ = avio_tell(fmt_->pb);
        keptMs_ = lastVideoPts_ + 1000 / fps_;
    }
}

bool Recorder::cut() const
{
    std::lock_guard guard(lock_);
    return cut_;
}

Recorder::CutLoss Recorder::cutShort()
{
    CutLoss lost;
    bool wasFinished;
    const int encoding = backlog(); // the encoder's lock is never taken inside ours
    {
        std::lock_guard guard(lock_);
        if (cut_)
            return lost;
        cut_ = true;
        wasFinished = std::exchange(finished_, true);
        lost = {queuedFrames_ + encoding, queuedSound_};
    }
    // The pictures waiting would only be encoded to be thrown away.
    if (H264Encoder *encoder = readyEncoder())
        encoder->invalidate();
    if (!wasFinished)
        worker_.post([this] { finalize(nullptr); });
    return lost;
}

void Recorder::waitIdle()
{
    if (H264Encoder *encoder = readyEncoder())
        encoder->waitIdle();
    worker_.waitIdle();
}

} // namespace tvx
