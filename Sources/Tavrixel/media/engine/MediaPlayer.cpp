#include "media/engine/MediaPlayer.h"

#include "media/engine/FrameConverter.h"
#include "media/engine/MediaAudioTap.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace tvx {

namespace {
constexpr size_t kPicturesAhead = 4;
// Held by a paused player and decoded on loading (for as long as the caller
// can wait): a decoder is slowest on its first frames, and a clip started at
// once would freeze on them, then skip to catch up.
constexpr size_t kPicturesStart = 8;
constexpr auto kLoadDecodeMost = std::chrono::milliseconds(150);
constexpr size_t kPicturesMost = 48;  // while the sound still needs reading
constexpr double kSoundAhead = 0.5;   // seconds decoded ahead of the position
// Handed to the mixer this early, which covers the worker's wake-ups. The
// mixer's strip starts once it holds its target (42.7 ms): a lead below that
// is taken into it, a longer one would hold the strip above its dead band and
// have every block squeezed.
constexpr double kSoundLead = 0.01;
constexpr double kSoundLate = 0.25;   // older than this is dropped, not played
// Pictures this far behind the clock are not decoded: the decoder goes on
// from the next key frame, so a clip too heavy for the machine keeps its length.
constexpr double kVideoLate = 0.25;
constexpr int kFirstFramePackets = 2000;
// Times this close are one: the clock and the time bases round differently.
constexpr double kSameTime = 1e-4;

std::atomic<quint64> nextSerial{1};

std::shared_ptr<AVFrame> takeFrame(AVFrame *frame)
{
    AVFrame *owned = av_frame_alloc();
    av_frame_move_ref(owned, frame);
    return std::shared_ptr<AVFrame>(owned, [](AVFrame *f) { av_frame_free(&f); });
}

QString reasonOf(int err)
{
    if (err == AVERROR(ENOENT))
        return QStringLiteral("o arquivo não existe");
    if (err == AVERROR(EACCES))
        return QStringLiteral("sem permissão para ler o arquivo");
    if (err == AVERROR_INVALIDDATA)
        return QStringLiteral("o arquivo está danificado ou não é um vídeo");
    return QStringLiteral("não foi possível ler o arquivo");
}

double seconds(AVRational r) { return r.den ? double(r.num) / r.den : 0; }

AVCodecContext *openDecoder(AVStream *stream, int threads)
{
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    if (!ctx || avcodec_parameters_to_context(ctx, stream->codecpar) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    ctx->thread_count = threads;
    ctx->pkt_timebase = stream->time_base;
    if (avcodec_open2(ctx, codec, nullptr) < 0)
        avcodec_free_context(&ctx);
    return ctx;
}

} // namespace

MediaPlayer::MediaPlayer(MediaClock &clock) : clock_(clock), serial_(nextSerial++) {}

std::shared_ptr<MediaPlayer> MediaPlayer::open(const QString &path, MediaClock &clock, QString *why, int threads)
{
    std::shared_ptr<MediaPlayer> player(new MediaPlayer(clock));
    QString reason;
    if (!player->openFile(path, threads, &reason)) {
        if (why)
            *why = reason;
        return nullptr;
    }
    player->worker_ = std::thread([p = player.get()] { p->run(); });
    return player;
}

bool MediaPlayer::openFile(const QString &path, int threads, QString *why)
{
    const int err = avformat_open_input(&format_, path.toUtf8().constData(), nullptr, nullptr);
    if (err < 0) {
        *why = reasonOf(err);
        return false;
    }
    if (avformat_find_stream_info(format_, nullptr) < 0) {
        *why = QStringLiteral("não consegui ler as trilhas do arquivo");
        return false;
    }
    videoStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // A cover picture in a sound file is no video.
    if (videoStream_ >= 0 && (format_->streams[videoStream_]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        videoStream_ = -1;
    audioStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, videoStream_, nullptr, 0);
    if (videoStream_ < 0 && audioStream_ < 0) {
        *why = QStringLiteral("o arquivo não tem vídeo nem som");
        return false;
    }
    if (videoStream_ >= 0) {
        AVStream *s = format_->streams[videoStream_];
        video_ = openDecoder(s, threads);
        if (!video_) {
            *why = QStringLiteral("não há decodificador para o vídeo deste arquivo (%1)")
                       .arg(QString::fromLatin1(avcodec_get_name(s->codecpar->codec_id)));
            return false;
        }
        videoBase_ = seconds(s->time_base);
        const AVRational rate = s->avg_frame_rate.num ? s->avg_frame_rate : s->r_frame_rate;
        frameLength_ = rate.num > 0 ? seconds(av_inv_q(rate)) : 0;
        rotation_ = FrameConverter::rotation(s);
        if (s->start_time != AV_NOPTS_VALUE)
            origin_ = s->start_time * videoBase_;
    }
    if (audioStream_ >= 0) {
        AVStream *s = format_->streams[audioStream_];
        audio_ = openDecoder(s, 1);
        audioBase_ = seconds(s->time_base);
        if (!video_ && s->start_time != AV_NOPTS_VALUE)
            origin_ = s->start_time * audioBase_;
    }
    if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        duration_ = double(format_->duration) / AV_TIME_BASE;
    packet_ = av_packet_alloc();
    if (!decodeFirst()) {
        *why = video_ ? QStringLiteral("não consegui decodificar o vídeo do arquivo")
                      : QStringLiteral("não consegui decodificar o som do arquivo");
        return false;
    }
    decodeAhead();
    return true;
}

// The first frames and the first sound are in hand before the clip's clock
// can start.
void MediaPlayer::decodeAhead()
{
    const auto begun = std::chrono::steady_clock::now();
    for (int i = 0; i < kFirstFramePackets; ++i) {
        {
            std::lock_guard guard(lock_);
            const bool long_ = std::chrono::steady_clock::now() - begun > kLoadDecodeMost;
            const size_t wanted = long_ ? kPicturesAhead : kPicturesStart;
            const bool pictures = !video_ || pictures_.size() >= wanted;
            const bool sound = !audio_ || (!sounds_.empty() && sounds_.back().end >= kSoundLead) ||
                               pictures_.size() >= 2 * kPicturesStart;
            if (pictures && sound)
                return;
        }
        if (!decodeSome())
            return;
    }
}

// A file that opens but gives nothing is refused here, before it can go on air.
bool MediaPlayer::decodeFirst()
{
    for (int i = 0; i < kFirstFramePackets; ++i) {
        const bool more = decodeSome();
        std::lock_guard guard(lock_);
        if (video_ ? !pictures_.empty() : !sounds_.empty())
            return true;
        if (!more)
            return false;
    }
    return false;
}

MediaPlayer::~MediaPlayer()
{
    {
        std::lock_guard guard(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    av_packet_free(&packet_);
    avformat_close_input(&format_);
}

double MediaPlayer::positionLocked(double now) const
{
    double p = anchorPosition_;
    if (playing_ && !seeking_)
        p += now - anchorTime_;
    if (endOfFile_ && !seeking_ && p > endTime_)
        p = std::max(endTime_, anchorPosition_);
    return std::max(p, 0.0);
}

void MediaPlayer::play()
{
    {
        std::lock_guard guard(lock_);
        if (playing_ || ended_)
            return;
        anchorTime_ = clock_.now();
        playing_ = true;
        kicked_ = true;
    }
    wake_.notify_all();
}

void MediaPlayer::pause()
{
    std::lock_guard guard(lock_);
    if (!playing_)
        return;
    anchorPosition_ = positionLocked(clock_.now());
    playing_ = false;
}

bool MediaPlayer::playing() const
{
    std::lock_guard guard(lock_);
    return playing_;
}

void MediaPlayer::seek(double t)
{
    double target = std::isfinite(t) ? std::max(t, 0.0) : 0.0;
    if (duration_ > 0)
        target = std::min(target, std::max(duration_ - 0.05, 0.0));
    {
        std::lock_guard guard(lock_);
        seekTo_ = target;
        seeking_ = true;
        ended_ = false;
        anchorPosition_ = target;
        anchorTime_ = clock_.now();
    }
    wake_.notify_all();
}

bool MediaPlayer::seeking() const
{
    std::lock_guard guard(lock_);
    return seeking_;
}

double MediaPlayer::currentTime() const
{
    std::lock_guard guard(lock_);
    const double position = positionLocked(clock_.now());
    // Never a time past the end (a sound a little longer than the file says
    // still plays out).
    return duration_ > 0 ? std::min(position, duration_) : position;
}

void MediaPlayer::setVolume(double volume)
{
    std::lock_guard guard(lock_);
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 0.0;
}

double MediaPlayer::volume() const
{
    std::lock_guard guard(lock_);
    return volume_;
}

void MediaPlayer::setTap(std::shared_ptr<MediaAudioTap> tap)
{
    std::lock_guard guard(lock_);
    tap_ = std::move(tap);
}

void MediaPlayer::setEnded(std::function<void()> ended)
{
    auto shared = ended ? std::make_shared<std::function<void()>>(std::move(ended)) : nullptr;
    std::lock_guard guard(lock_);
    endedCallback_ = std::move(shared);
}

// The frame shown is the last whose time is not after the position, so a
// seek to t lands on the frame that covers t; frames overtaken by the clock
// are dropped unseen.
void MediaPlayer::pruneLocked(double position)
{
    while (pictures_.size() >= 2 && pictures_[1].time <= position + kSameTime)
        pictures_.pop_front();
}

MediaPlayer::Picture MediaPlayer::frameAt(double time)
{
    constexpr double nearNow = 0.25;  // seconds; more than a late wake-up, less than a clock apart
    const double now = clock_.now();
    const double at = time > 0 && std::abs(time - now) < nearNow ? time : now;
    std::unique_lock guard(lock_);
    if (seeking_ || pictures_.empty())
        return {};
    const double position = positionLocked(at);
    const size_t before = pictures_.size();
    pruneLocked(position);
    // Before the first frame's time (a clip whose video starts late) the
    // first frame stands in.
    const Timed &front = pictures_.front();
    const Picture picture{front.frame, front.number};
    const bool dropped = pictures_.size() != before;
    kicked_ = kicked_ || dropped;
    guard.unlock();
    if (dropped)
        wake_.notify_all();
    return picture;
}

void MediaPlayer::run()
{
    pthread_setname_np(pthread_self(), "tavrixel.media");
    for (;;) {
        std::optional<double> target;
        {
            std::lock_guard guard(lock_);
            if (quit_)
                return;
            target = std::exchange(seekTo_, std::nullopt);
        }
        if (target)
            doSeek(*target);
        deliverAudio();
        if (checkEnd())
            continue;
        if (wantsMore()) {
            decodeSome();
            if (std::exchange(seekAgain_, false) && skipVideoBefore_)
                doSeek(*skipVideoBefore_, std::max(1.0, 2 * seekBack_));
            continue;
        }
        std::unique_lock guard(lock_);
        // Sound is handed over in steps of a few milliseconds as the clock
        // moves; a paused player only waits to be told.
        const auto step = std::chrono::milliseconds(playing_ ? 5 : 200);
        wake_.wait_for(guard, step, [this] { return quit_ || kicked_ || seekTo_.has_value(); });
        kicked_ = false;
    }
}

bool MediaPlayer::wantsMore()
{
    std::lock_guard guard(lock_);
    if (endOfFile_)
        return false;
    const double position = positionLocked(clock_.now());
    pruneLocked(position);
    const bool soundShort = audio_ && (sounds_.empty() || sounds_.back().end < position + kSoundAhead);
    const bool picturesShort = video_ && pictures_.size() < (playing_ ? kPicturesAhead : kPicturesStart);
    return picturesShort || (soundShort && pictures_.size() < kPicturesMost);
}

bool MediaPlayer::decodeSome()
{
    const int r = av_read_frame(format_, packet_);
    if (r < 0) {
        // The end (or an unreadable rest, as in a cut-off file): drain both.
        if (video_) {
            avcodec_send_packet(video_, nullptr);
            receive(video_, true);
            if (seekCandidate_)
                pushPicture(std::move(*std::exchange(seekCandidate_, std::nullopt)));
            skipVideoBefore_.reset();
        }
        if (audio_) {
            avcodec_send_packet(audio_, nullptr);
            receive(audio_, false);
        }
        std::lock_guard guard(lock_);
        endOfFile_ = true;
        finishSeekLocked();
        return false;
    }
    if (packet_->stream_index == videoStream_ && video_) {
        if (skipLateVideo())
            ++skippedPictures_;
        else if (avcodec_send_packet(video_, packet_) >= 0)
            receive(video_, true);
    } else if (packet_->stream_index == audioStream_ && audio_) {
        if (avcodec_send_packet(audio_, packet_) >= 0)
            receive(audio_, false);
    }
    av_packet_unref(packet_);
    return true;
}

// A picture already behind the clock is dropped undecoded, and so are the
// ones after it up to the next key frame (they need it); their time still
// counts toward the end.
bool MediaPlayer::skipLateVideo()
{
    const bool key = packet_->flags & AV_PKT_FLAG_KEY;
    if (key)
        videoGap_ = false;
    const int64_t stamp = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
    const double time = stamp != AV_NOPTS_VALUE ? stamp * videoBase_ - origin_ : lastVideoEnd_;
    std::lock_guard guard(lock_);
    if (!playing_ || seeking_ || skipVideoBefore_)
        return false;
    const double position = positionLocked(clock_.now());
    // Past the end nothing is gained: the last pictures are the one that stays.
    const bool over = duration_ > 0 && position >= duration_;
    if (!videoGap_ && (key || over || time >= position - kVideoLate))
        return false;
    videoGap_ = true;
    const double length = packet_->duration > 0 ? packet_->duration * videoBase_ : frameLength_;
    endTime_ = std::max(endTime_, time + length);
    return true;
}

void MediaPlayer::receive(AVCodecContext *codec, bool video)
{
    AVFrame *frame = av_frame_alloc();
    while (avcodec_receive_frame(codec, frame) >= 0) {
        if (video)
            queueVideo(frame);
        else
            queueAudio(frame);
        av_frame_unref(frame);
    }
    av_frame_free(&frame);
}

// A frame lasts its own duration: in a clip of varying rate the average
// would leave gaps between the slow frames.
void MediaPlayer::queueVideo(AVFrame *frame)
{
    const double time = frame->best_effort_timestamp != AV_NOPTS_VALUE
                            ? frame->best_effort_timestamp * videoBase_ - origin_
                            : lastVideoEnd_;
    const double length = frame->pkt_duration > 0 ? frame->pkt_duration * videoBase_ : frameLength_;
    lastVideoEnd_ = time + length;
    Timed t{takeFrame(frame), time, time + length, 0};
    if (skipVideoBefore_) {
        // Seeking: the frame that covers the target is the last one not after it.
        const double target = *skipVideoBefore_;
        if (seekAgain_)
            return;
        if (!seekCandidate_ && time > target + kSameTime && target - seekBack_ > 0) {
            // The key frame found lies after the target (files index by
            // decoding time): start again from further back.
            seekAgain_ = true;
            return;
        }
        if (time <= target + kSameTime && t.end <= target + kSameTime) {
            seekCandidate_ = std::move(t);
            return;
        }
        skipVideoBefore_.reset();
        if (seekCandidate_ && time > target + kSameTime)
            pushPicture(std::move(*seekCandidate_));
        seekCandidate_.reset();
    }
    pushPicture(std::move(t));
}

void MediaPlayer::pushPicture(Timed t)
{
    std::lock_guard guard(lock_);
    t.number = nextNumber_++;
    endTime_ = std::max(endTime_, t.end);
    pictures_.push_back(std::move(t));
    finishSeekLocked();
}

void MediaPlayer::queueAudio(AVFrame *frame)
{
    if (frame->sample_rate <= 0 || frame->best_effort_timestamp == AV_NOPTS_VALUE)
        return;
    const double time = frame->best_effort_timestamp * audioBase_ - origin_;
    const double end = time + double(frame->nb_samples) / frame->sample_rate;
    if (skipAudioBefore_ && end <= *skipAudioBefore_)
        return;
    // After a seek the sound starts at the target, to the sample.
    const int skipped = skipAudioBefore_ && time < *skipAudioBefore_
                            ? std::min(int((*skipAudioBefore_ - time) * frame->sample_rate), frame->nb_samples - 1)
                            : 0;
    skipAudioBefore_.reset();
    Timed t{takeFrame(frame), time, end, 0};
    t.handed = skipped;
    std::lock_guard guard(lock_);
    endTime_ = std::max(endTime_, end);
    sounds_.push_back(std::move(t));
    if (!video_)
        finishSeekLocked();
}

bool MediaPlayer::videoBehindLocked(double position) const
{
    return video_ && !endOfFile_ && (pictures_.empty() || pictures_.back().end < position);
}

// Frames decoded before a pending seek is applied do not end it.
void MediaPlayer::finishSeekLocked()
{
    if (!seeking_ || seekTo_)
        return;
    seeking_ = false;
    anchorTime_ = clock_.now();
}

void MediaPlayer::doSeek(double target, double back)
{
    const int stream = video_ ? videoStream_ : audioStream_;
    const double base = video_ ? videoBase_ : audioBase_;
    const auto ts = int64_t(std::floor((std::max(target - back, 0.0) + origin_) / base));
    seekBack_ = back;
    seekAgain_ = false;
    if (av_seek_frame(format_, stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format_, stream, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    if (video_)
        avcodec_flush_buffers(video_);
    if (audio_)
        avcodec_flush_buffers(audio_);
    if (video_)
        skipVideoBefore_ = target;
    seekCandidate_.reset();
    videoGap_ = false;
    skipAudioBefore_ = target;
    lastVideoEnd_ = target;
    std::shared_ptr<MediaAudioTap> tap;
    {
        std::lock_guard guard(lock_);
        pictures_.clear();
        sounds_.clear();
        endOfFile_ = false;
        endTime_ = target;
        tap = tap_;
    }
    if (tap)
        tap->reset();
}

// Sound goes out as its time comes, to the sample, not in the decoder's
// blocks: a whole block at once would hold the mixer's strip up to 21 ms
// above its level.
void MediaPlayer::deliverAudio()
{
    for (;;) {
        std::shared_ptr<AVFrame> frame;
        std::shared_ptr<MediaAudioTap> tap;
        float volume = 1;
        int first = 0, count = 0;
        {
            std::lock_guard guard(lock_);
            if (!playing_ || seeking_ || sounds_.empty())
                return;
            const double position = positionLocked(clock_.now());
            Timed &front = sounds_.front();
            const int rate = front.frame->sample_rate;
            const int total = front.frame->nb_samples;
            first = front.handed;
            const double start = front.time + double(first) / rate;
            if (start > position + kSoundLead)
                return;
            count = std::clamp(int(std::ceil((position + kSoundLead - start) * rate)), 1, total - first);
            // Late sound is dropped to keep the picture's time, unless the
            // picture is late too: then the decoding lags, not the sound.
            const bool late = start + double(count) / rate < position - kSoundLate && !videoBehindLocked(position);
            frame = front.frame;
            front.handed += count;
            if (front.handed >= total)
                sounds_.pop_front();
            if (late)
                continue;
            tap = tap_;
            volume = float(volume_);
        }
        if (tap)
            tap->process(frame.get(), volume, first, count);
    }
}

bool MediaPlayer::checkEnd()
{
    std::shared_ptr<std::function<void()>> ended;
    {
        std::lock_guard guard(lock_);
        if (ended_ || !endOfFile_ || seeking_ || !playing_ || !sounds_.empty())
            return false;
        if (anchorPosition_ + (clock_.now() - anchorTime_) < endTime_)
            return false;
        ended_ = true;
        playing_ = false;
        anchorPosition_ = endTime_;
        ended = endedCallback_;
    }
    if (ended && *ended)
        (*ended)();
    return true;
}

} // namespace tvx
