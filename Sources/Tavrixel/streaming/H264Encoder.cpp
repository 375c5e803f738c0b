#include "streaming/H264Encoder.h"

#include "streaming/FFmpegLog.h"
#include "streaming/StreamLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <climits>

#include <sys/resource.h>
#include <unistd.h>

namespace tvx {

namespace {

void appendBigEndian(QByteArray &out, quint32 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// The threads of this process whose name is `comm`.
std::vector<pid_t> threadsNamed(const QByteArray &comm)
{
    std::vector<pid_t> found;
    QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(tid + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == comm)
            found.push_back(pid_t(tid.toInt()));
    }
    return found;
}

} // namespace

// libx264's threads take the name of the worker that started them: they and
// the worker go down together, to one nice value above the worker's own
// (set, not added, so threads of a same-named encoder lowered already stay).
void H264Encoder::lowerPriority(int niceness)
{
    QFile self(QStringLiteral("/proc/thread-self/comm"));
    const QByteArray comm = self.open(QIODevice::ReadOnly) ? self.readAll().trimmed() : QByteArray();
    const int lowered = ::getpriority(PRIO_PROCESS, id_t(::gettid())) + niceness;
    for (const pid_t tid : comm.isEmpty() ? std::vector<pid_t>{pid_t(::gettid())} : threadsNamed(comm))
        ::setpriority(PRIO_PROCESS, id_t(tid), lowered);
}

// libx264 left to itself starts threads by the cores, whatever the picture:
// each keeps its own rows and scratch buffers, and more slices than the
// work needs cost bits for nothing.
int H264Encoder::threadsFor(int width, int height, int fps)
{
    constexpr qint64 pixelsPerThread = qint64(1920) * 1080 * 30 / 4;
    const qint64 rate = qint64(std::max(width, 1)) * std::max(height, 1) * std::max(fps, 1);
    const qint64 wanted = (rate + pixelsPerThread - 1) / pixelsPerThread;
    return int(std::clamp<qint64>(wanted, 1, std::max(QThread::idealThreadCount(), 1)));
}

std::vector<QByteArray> H264Encoder::splitAnnexB(const std::uint8_t *data, int size)
{
    std::vector<QByteArray> nals;
    auto startCodeAt = [&](int i) { return i + 2 < size && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1; };
    int i = 0;
    while (i < size && !startCodeAt(i))
        ++i;
    while (i < size) {
        const int begin = i + 3;
        int end = begin;
        while (end < size && !startCodeAt(end))
            ++end;
        int last = end;
        // A four-byte start code leaves a zero before the next one; so do trailing zeros.
        while (last > begin && data[last - 1] == 0)
            --last;
        if (last > begin)
            nals.emplace_back(reinterpret_cast<const char *>(data + begin), last - begin);
        i = end;
    }
    return nals;
}

QByteArray H264Encoder::buildAvcC(const std::vector<QByteArray> &parameterSets)
{
    if (parameterSets.size() < 2)
        return {};
    const QByteArray &sps = parameterSets[0];
    const QByteArray &pps = parameterSets[1];
    // The record's length fields are 16 bits: longer sets cannot be described.
    if (sps.size() < 4 || pps.isEmpty() || sps.size() > 0xffff || pps.size() > 0xffff)
        return {};
    QByteArray r;
    r.append(char(1));
    r.append(sps.mid(1, 3));
    r.append(char(0xff)); // lengthSizeMinusOne = 3
    r.append(char(0xe1)); // one SPS
    appendBigEndian(r, quint32(sps.size()), 2);
    r.append(sps);
    r.append(char(1));
    appendBigEndian(r, quint32(pps.size()), 2);
    r.append(pps);
    return r;
}

H264Encoder::H264Encoder(int width, int height, int fps, int kbps, int keyframeSeconds, Tuning tuning)
    : width_(width), height_(height), fps_(std::max(fps, 1)), keyframeSeconds_(std::max(keyframeSeconds, 1)),
      tuning_(std::move(tuning)), kbps_(kbps), worker_(QStringLiteral("tavrixel.h264.") + tuning_.name)
{
    routeFFmpegLog();
    stats_.kbps = kbps;
    // Opened on the worker: libx264 starts its threads there. The opening
    // runs at the caller's priority, lowered only once open: whoever waits
    // for it (a recording the operator asked for, its pictures held
    // meanwhile) must not wait behind everything a busy machine runs first.
    worker_.post([this, kbps] {
        if (tuning_.warmUp)
            warmUp(kbps);
        ctx_ = openSession(kbps);
        if (tuning_.niceness != 0)
            lowerPriority(tuning_.niceness);
        hasSession_ = ctx_ != nullptr;
    });
    worker_.waitIdle();
}

// libx264 starts its threads and takes its frames' memory on a session's
// first pictures: on a busy machine those took 100–200 ms each, enough to
// overflow the queue in a stream's first second. A throwaway session of the
// same settings pays for that before the real one opens, which then finds
// the threads' stacks and the small blocks it leaves behind (its frames,
// large blocks, may go back to the system at once); starting the real session
// afresh keeps its rate control untouched.
void H264Encoder::warmUp(int kbps)
{
    AVCodecContext *ctx = openSession(kbps);
    if (!ctx)
        return;
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    if (frame && packet) {
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = width_;
        frame->height = height_;
        if (av_frame_get_buffer(frame, 32) >= 0) {
            for (int i = 0; i < kWarmUpPictures; ++i) {
                // A moving ramp, so each picture is coded in full.
                for (int y = 0; y < height_; ++y)
                    for (int x = 0; x < width_; ++x)
                        frame->data[0][y * frame->linesize[0] + x] = std::uint8_t(16 + (x + y + 8 * i) % 220);
                for (int p = 1; p < 3; ++p)
                    for (int y = 0; y < (height_ + 1) / 2; ++y)
                        std::fill_n(frame->data[p] + y * frame->linesize[p], (width_ + 1) / 2, std::uint8_t(128));
                frame->pts = i;
                if (avcodec_send_frame(ctx, frame) < 0)
                    break;
                while (avcodec_receive_packet(ctx, packet) >= 0)
                    av_packet_unref(packet);
            }
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
}

H264Encoder::~H264Encoder()
{
    invalidate();
    worker_.waitIdle();
    closeSession();
}

void H264Encoder::waitForDelivery()
{
    if (!worker_.isCurrent())
        std::lock_guard wait(deliveryLock_);
}

AVCodecContext *H264Encoder::openSession(int kbps)
{
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (!codec || width_ < 2 || height_ < 2)
        return nullptr;
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return nullptr;
    ctx->width = width_;
    ctx->height = height_;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->time_base = {1, 1000};
    ctx->framerate = {fps_, 1};
    ctx->gop_size = fps_ * keyframeSeconds_;
    ctx->max_b_frames = 0;
    ctx->bit_rate = qint64(kbps) * 1000;
    // At most 1.5 times the average rate over a one-second window.
    ctx->rc_max_rate = qint64(kbps) * 1000 * 3 / 2;
    ctx->rc_buffer_size = int(std::min<qint64>(ctx->rc_max_rate, INT_MAX));
    ctx->thread_count = tuning_.threads > 0 ? tuning_.threads : threadsFor(width_, height_, fps_);
    ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ctx->color_range = AVCOL_RANGE_MPEG;
    ctx->colorspace = AVCOL_SPC_BT709;
    ctx->color_primaries = AVCOL_PRI_BT709;
    ctx->color_trc = AVCOL_TRC_BT709;
    av_opt_set(ctx->priv_data, "preset", tuning_.preset.toUtf8().constData(), 0);
    av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
    if (!tuning_.x264Params.isEmpty())
        av_opt_set(ctx->priv_data, "x264-params", tuning_.x264Params.toUtf8().constData(), 0);
    av_opt_set_int(ctx->priv_data, "forced-idr", 1, 0);
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    sessionKbps_ = kbps;
    lastPts_ = -1;
    lastKeyMs_.reset();
    msByPts_.clear();
    std::vector<QByteArray> sets;
    for (const QByteArray &nal : splitAnnexB(ctx->extradata, ctx->extradata_size)) {
        const int type = nal.at(0) & 0x1f;
        if (type == 7 && sets.empty())
            sets.push_back(nal);
        else if (type == 8 && sets.size() == 1)
            sets.push_back(nal);
    }
    const QByteArray record = buildAvcC(sets);
    if (!record.isEmpty()) {
        std::lock_guard guard(flagLock_);
        avcC_ = record;
    }
    return ctx;
}

void H264Encoder::closeSession()
{
    avcodec_free_context(&ctx_);
    hasSession_ = false;
}

void H264Encoder::setOnFrame(std::function<void(const EncodedVideo &)> onFrame)
{
    std::function<void(const EncodedVideo &)> old;
    {
        std::lock_guard guard(flagLock_);
        old = std::exchange(onFrame_, std::move(onFrame));
    }
    waitForDelivery();
}

void H264Encoder::encode(const QImage &picture, qint64 ms)
{
    YuvPicture converted;
    {
        std::lock_guard guard(converterLock_);
        converted = converter_.convert(picture);
    }
    encode(converted, ms);
}

bool H264Encoder::encode(const YuvPicture &picture, qint64 ms)
{
    {
        std::lock_guard guard(flagLock_);
        if (invalidated_)
            return false;
        if (worker_.pending() >= std::max(tuning_.maxQueued, 1)) {
            ++stats_.dropped;
            return false;
        }
    }
    worker_.post([this, picture, ms] { encodeNow(picture, ms); });
    return true;
}

bool H264Encoder::encode(const YuvPicture &picture, std::vector<qint64> times, bool insist)
{
    if (times.empty())
        return false;
    {
        std::lock_guard guard(flagLock_);
        if (invalidated_)
            return false;
        const int bound = std::max(tuning_.maxQueued, 1);
        if (worker_.pending() >= (insist ? 2 * bound : bound)) {
            stats_.dropped += times.size();
            return false;
        }
    }
    worker_.post([this, picture, times = std::move(times)] {
        for (const qint64 ms : times)
            encodeNow(picture, ms);
    });
    return true;
}

void H264Encoder::encodeHeld(std::vector<TimedPicture> pictures)
{
    if (pictures.empty())
        return;
    {
        std::lock_guard guard(flagLock_);
        if (invalidated_)
            return;
    }
    worker_.post([this, pictures = std::move(pictures)] {
        for (const TimedPicture &p : pictures)
            for (const qint64 ms : p.times)
                encodeNow(p.picture, ms);
    });
}

void H264Encoder::encodeNow(const YuvPicture &picture, qint64 ms)
{
    if (tuning_.beforeEncode)
        tuning_.beforeEncode();
    bool forced = false;
    {
        std::lock_guard guard(flagLock_);
        if (invalidated_)
            return;
        if (!ctx_ || picture.isNull() || picture.width() != width_ || picture.height() != height_) {
            ++stats_.dropped;
            return;
        }
        forced = std::exchange(forceKey_, false);
    }
    // The group length counts pictures; with pictures dropped it would
    // stretch in time, so a keyframe is also due by the pictures' own times.
    // Half a frame early keeps a steady 30 fps on the counted keyframe.
    const qint64 keyEveryMs = qint64(keyframeSeconds_) * 1000 - 500 / fps_;
    if (!lastKeyMs_ || ms - *lastKeyMs_ >= keyEveryMs)
        forced = true;
    if (applyBitrate(kbps_.load()))
        forced = true;
    if (!ctx_) {
        noteError();
        return;
    }
    AVFrame *frame = av_frame_clone(picture.frame());
    if (!frame) {
        noteError();
        return;
    }
    // The encoder wants strictly rising times; the picture keeps its own.
    const qint64 pts = std::max(ms, lastPts_ + 1);
    lastPts_ = pts;
    msByPts_[pts] = ms;
    frame->pts = pts;
    frame->pict_type = forced ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    const int sent = avcodec_send_frame(ctx_, frame);
    av_frame_free(&frame);
    if (sent < 0) {
        msByPts_.erase(pts);
        noteError();
        return;
    }
    AVPacket *packet = av_packet_alloc();
    for (;;) {
        const int got = avcodec_receive_packet(ctx_, packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            break;
        if (got < 0) {
            noteError();
            break;
        }
        deliver(packet);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
}

bool H264Encoder::applyBitrate(int kbps)
{
    if (kbps == sessionKbps_)
        return false;
    if (kbps > sessionKbps_) {
        // libx264 reconfigures its rate control between frames; a rise may
        // take a few seconds, which is harmless.
        ctx_->bit_rate = qint64(kbps) * 1000;
        ctx_->rc_max_rate = qint64(kbps) * 1000 * 3 / 2;
        ctx_->rc_buffer_size = int(std::min<qint64>(ctx_->rc_max_rate, INT_MAX));
        sessionKbps_ = kbps;
        return false;
    }
    // A cut must bite at once, and reconfigured, libx264's average-rate
    // control keeps spending at the old rate for seconds (6000 to 3000 kbit/s
    // measured 6100, 5580, 4680, 4690 kbit/s in the seconds after). A new
    // session, starting on a keyframe, keeps to the new rate from the start.
    replaceSession(kbps);
    return true;
}

void H264Encoder::replaceSession(int kbps)
{
    // The new session is opened before the old one goes, so a healthy
    // encoder never looks sessionless to a keyframe request meanwhile.
    AVCodecContext *old = std::exchange(ctx_, openSession(kbps));
    avcodec_free_context(&old);
    hasSession_ = ctx_ != nullptr;
}

void H264Encoder::deliver(const AVPacket *packet)
{
    EncodedVideo frame;
    auto found = msByPts_.find(packet->pts);
    frame.timestamp = found != msByPts_.end() ? found->second : packet->pts;
    msByPts_.erase(msByPts_.begin(), found == msByPts_.end() ? msByPts_.lower_bound(packet->pts) : std::next(found));
    frame.keyframe = packet->flags & AV_PKT_FLAG_KEY;
    if (frame.keyframe)
        lastKeyMs_ = frame.timestamp;

    // Annex B from libx264 becomes length-prefixed NAL units; parameter sets
    // travel in the configuration record, not in the frame.
    std::vector<QByteArray> sets;
    for (const QByteArray &nal : splitAnnexB(packet->data, packet->size)) {
        const int type = nal.at(0) & 0x1f;
        if (type == 7 || type == 8) {
            sets.push_back(nal);
            continue;
        }
        if (type == 9)
            continue; // access unit delimiter
        appendBigEndian(frame.data, quint32(nal.size()), 4);
        frame.data.append(nal);
    }
    if (frame.data.isEmpty())
        return;
    // Held for the whole hand-over: whoever swaps or retires the callback
    // waits here until the old one has returned.
    std::lock_guard delivering(deliveryLock_);
    std::function<void(const EncodedVideo &)> onFrame;
    {
        std::lock_guard guard(flagLock_);
        if (invalidated_)
            return;
        if (frame.keyframe && sets.size() >= 2) {
            const QByteArray record = buildAvcC(sets);
            if (!record.isEmpty())
                avcC_ = record;
        }
        if (avcC_.isEmpty())
            return; // nothing can decode a frame without its configuration
        frame.avcC = avcC_;
        onFrame = onFrame_;
        ++stats_.delivered;
    }
    if (onFrame)
        onFrame(frame);
}

void H264Encoder::noteError()
{
    bool schedule = false;
    {
        std::lock_guard guard(flagLock_);
        ++errors_;
        if (errors_ >= kErrorsBeforeRebuild && !rebuildQueued_ && !invalidated_) {
            rebuildQueued_ = true;
            schedule = true;
        }
    }
    if (schedule)
        worker_.post([this] { rebuild(false); });
}

void H264Encoder::rebuild(bool onlyWhenMissing)
{
    {
        std::lock_guard guard(flagLock_);
        rebuildQueued_ = false;
        if (invalidated_)
            return;
    }
    // Asked for a session that is there again by now: nothing to mend.
    if (onlyWhenMissing && ctx_)
        return;
    replaceSession(kbps_.load());
    StreamLog::log(QStringLiteral("codificador H.264 %1 reiniciado após falhas%2")
                       .arg(tuning_.name, hasSession_ ? QString() : QStringLiteral(" (sem sessão)")));
    std::lock_guard guard(flagLock_);
    forceKey_ = true;
    errors_ = 0;
    ++stats_.rebuilds;
}

void H264Encoder::setBitrate(int kbps)
{
    kbps_ = kbps;
    std::lock_guard guard(flagLock_);
    stats_.kbps = kbps;
}

void H264Encoder::requestKeyframe()
{
    bool schedule = false;
    {
        std::lock_guard guard(flagLock_);
        forceKey_ = true;
        if (!hasSession_ && !invalidated_ && !rebuildQueued_) {
            rebuildQueued_ = true;
            schedule = true;
        }
    }
    if (schedule)
        worker_.post([this] { rebuild(true); });
}

void H264Encoder::invalidate()
{
    bool first;
    {
        std::lock_guard guard(flagLock_);
        first = !std::exchange(invalidated_, true);
    }
    if (first)
        worker_.post([this] { closeSession(); });
    waitForDelivery();
}

void H264Encoder::waitIdle()
{
    worker_.waitIdle();
}

QByteArray H264Encoder::avcC() const
{
    std::lock_guard guard(flagLock_);
    return avcC_;
}

H264Encoder::Stats H264Encoder::stats() const
{
    std::lock_guard guard(flagLock_);
    Stats s = stats_;
    s.errors = errors_;
    return s;
}

} // namespace tvx
