/*
 * Makes still pictures of files off the asking thread and keeps them by path. image() answers from
 * the cache or the list of problems, and otherwise hands the path to start(), which marks it as
 * loading and queues a grab on the pool. The grab decodes a video itself or asks the renderer for
 * an image, then posts its outcome to finished(). There the path leaves the loading set for the
 * cache or the problem list, and the waiting callback runs. The hashes have no lock, so the worker
 * leaves them alone and reports by a queued call.
 */
#include "window/MediaThumbnails.h"

#include "core/FileError.h"
#include "graphics/renderer/Renderer.h"
#include "media/engine/FrameConverter.h"
#include "widgets/Symbols.h"

#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QTransform>

#include <cmath>
#include <cstring>
#include <memory>

#include <pthread.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace tvx {

namespace {

struct FormatCloser {
    // FFmpeg wants the pointer's address so it can null it; nulling this by-value copy is enough,
    // as the unique_ptr is letting go of it anyway.
    void operator()(AVFormatContext *f) const { avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct ScaleCloser {
    void operator()(SwsContext *s) const { sws_freeContext(s); }
};

MediaThumbnails::Grab failure(const QString &problem) { return {QImage(), problem}; }


// A 1920x1080 picture in a 640x360 box gives 640x360, while 320x240 stays as it is. A 4000x2 strip
// would come out as 640x0, so the last step raises it to 640x1: neither side may reach zero.
QSize fitted(QSize picture, QSize box)
{
    QSize size = picture.scaled(box, Qt::KeepAspectRatio);
    if (picture.width() <= box.width() && picture.height() <= box.height())
        size = picture;  // never enlarged
    return size.expandedTo(QSize(1, 1));
}

// Straight to BGRA at the thumbnail's size, bicubic, in the frame's own colours.
QImage scaled(const AVFrame *frame, QSize size)
{
    const auto format = AVPixelFormat(frame->format);
    std::unique_ptr<SwsContext, ScaleCloser> sws(sws_getContext(frame->width, frame->height, format, size.width(),
                                                                size.height(), AV_PIX_FMT_BGRA, SWS_BICUBIC,
                                                                nullptr, nullptr, nullptr));
    if (!sws)
        return {};
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(format);
    // Frames not stored as RGB need their matrix and range named, or swscale converts with its
    // defaults. The output is full range, with brightness 0 and contrast and saturation at 1 <<
    // 16, which is 1.0 in 16.16 fixed point.
    if (desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB)) {
        // The J formats are full range by definition, even when the frame's color_range does not
        // say so.
        const int full = (frame->color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
                          format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P) ? 1 : 0;
        sws_setColorspaceDetails(sws.get(), sws_getCoefficients(FrameConverter::colorMatrix(frame)), full,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    }
    QImage out = FrameConverter::scaleTarget(size, QImage::Format_ARGB32);
    if (out.isNull())
        return {};
    // BGRA is packed, so only the first plane and stride are used; its bytes lie as Format_ARGB32
    // does on a little-endian machine.
    uint8_t *dst[4] = {out.bits(), nullptr, nullptr, nullptr};
    const int stride[4] = {int(out.bytesPerLine()), 0, 0, 0};
    sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, dst, stride);
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QString avProblem(const QString &path, int err)
{
    // AVERROR negates errno, so -err gives back the plain number that fileerror expects. Other
    // codes share one general text.
    if (err == AVERROR(ENOENT) || err == AVERROR(EACCES) || err == AVERROR(EISDIR))
        return fileerror::reason(path, fileerror::Access::read, -err);
    return QStringLiteral("o arquivo não é um vídeo que se possa ler");
}

} // namespace

MediaThumbnails &MediaThumbnails::shared()
{
    static MediaThumbnails *instance = new MediaThumbnails;  // lives as long as the process
    return *instance;
}

// At most two grabs run at once; further ones wait in the pool's queue.
MediaThumbnails::MediaThumbnails(QObject *parent) : QObject(parent) { pool_.setMaxThreadCount(2); }

MediaThumbnails::~MediaThumbnails() { pool_.waitForDone(); }

QImage MediaThumbnails::image(const QString &path, MediaKind kind, Renderer &renderer, std::function<void()> ready)
{
    if (const auto found = cache_.constFind(path); found != cache_.constEnd())
        return *found;
    if (problems_.contains(path)) {
        // The file may have been mended: look again, off this thread, now and then.
        if (!loading_.contains(path) && failedAt_.value(path).elapsed() >= qint64(retryAfter_ * 1000))
            start(path, kind, renderer, std::move(ready));
        // Also returned while a retry runs, because only a success erases the problem.
        return placeholder();
    }
    if (!loading_.contains(path))
        start(path, kind, renderer, std::move(ready));
    return {};
}

void MediaThumbnails::start(const QString &path, MediaKind kind, Renderer &renderer, std::function<void()> ready)
{
    // Marked before the work is queued, so a second request for the path finds it here and starts
    // nothing.
    loading_.insert(path);
    if (ready)
        waiting_.insert(path, std::move(ready));
    QPointer<MediaThumbnails> self(this);
    // The worker keeps a bare pointer, so the renderer must outlive the grabs queued with it.
    Renderer *drawer = &renderer;
    pool_.start([self, path, kind, drawer] {
        // Linux takes at most 15 characters here, which this name fills exactly; a longer one
        // would be refused.
        pthread_setname_np(pthread_self(), "tavrixel.thumbs");
        Grab grab;
        if (kind == MediaKind::video) {
            grab = grabVideo(path);
        } else {
            grab.image = drawer->image(path);
            if (grab.image.isNull())
                grab.problem = QFileInfo::exists(path) ? QStringLiteral("a imagem não pôde ser lida")
                                                       : fileerror::text(fileerror::Kind::missing);
        }
        // Queued, so finished() runs in the event loop of this object's thread and not on the
        // worker.
        QMetaObject::invokeMethod(self, [self, path, grab] {
            if (self)
                self->finished(path, grab);
        }, Qt::QueuedConnection);
    });
}

void MediaThumbnails::finished(const QString &path, const Grab &grab)
{
    loading_.remove(path);
    // Taken out before it is called, so a callback that asks for the path again meets settled
    // state, with no old entry left behind.
    const auto ready = waiting_.take(path);
    if (grab.image.isNull()) {
        // Must be read before the insert below, which would make every failure look like a
        // repeated one.
        const bool again = problems_.contains(path);
        problems_.insert(path, grab.problem.isEmpty() ? QStringLiteral("não foi possível fazer a miniatura")
                                                      : grab.problem);
        failedAt_[path].start();
        if (again)
            return;  // nothing new to show
    } else {
        problems_.remove(path);
        failedAt_.remove(path);
        cache_.insert(path, grab.image);
    }
    if (ready)
        ready();
}

QString MediaThumbnails::problem(const QString &path) const { return problems_.value(path); }

const QImage &MediaThumbnails::placeholder()
{
    // Drawn once, at the first call, and never destroyed. The symbol's 100x100 square starts at
    // 270,130, which centres it on 320,180, the middle of the picture.
    static const QImage &picture = *new QImage([] {
        QImage image(640, 360, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(38, 38, 42));
        QPainter p(&image);
        drawSymbol(p, QRectF(270, 130, 100, 100), QStringLiteral("video.slash"), QColor(150, 150, 156));
        return image;
    }());
    return picture;
}

MediaThumbnails::Grab MediaThumbnails::grabVideo(const QString &path, double seconds, QSize box)
{
    AVFormatContext *opened = nullptr;
    if (const int err = avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr); err < 0)
        return failure(avProblem(path, err));
    // Ownership starts only here: avformat_open_input frees the context itself when it fails.
    std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return failure(QStringLiteral("o arquivo não é um vídeo que se possa ler"));
    const AVCodec *codec = nullptr;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return failure(QStringLiteral("o arquivo não tem imagem de vídeo"));
    AVStream *stream = format->streams[index];
    std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return failure(QStringLiteral("o vídeo não pôde ser decodificado"));
    decoder->pkt_timebase = stream->time_base;
    decoder->thread_count = 2;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return failure(QStringLiteral("o vídeo não pôde ser decodificado"));

    // Streams need not start at 0. With a time base of 1/90000, a start of 126000 and 1 second
    // asked for, the target is 126000 + 90000 = 216000.
    const int64_t origin = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    const int64_t target = origin + av_rescale_q(int64_t(std::llround(seconds * 1000)), AVRational{1, 1000},
                                                 stream->time_base);
    av_seek_frame(format.get(), index, target, AVSEEK_FLAG_BACKWARD);  // a failed seek reads from the start

    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
    std::unique_ptr<AVFrame, FrameCloser> kept(av_frame_alloc());
    bool have = false, reached = false, draining = false;
    // The seek lands on a key frame at or before the target, so frames are decoded forward until
    // one reaches it. Each turn feeds at most one packet and then takes out every frame the
    // decoder has ready.
    while (!reached) {
        int sent = 0;
        if (!draining) {
            const int read = av_read_frame(format.get(), packet.get());
            // At the end of the file a null packet tells the decoder to give up the frames it
            // still holds; later turns only receive.
            if (read < 0) {
                draining = true;
                sent = avcodec_send_packet(decoder.get(), nullptr);
            } else if (packet->stream_index != index) {
                av_packet_unref(packet.get());
                continue;
            } else {
                sent = avcodec_send_packet(decoder.get(), packet.get());
                av_packet_unref(packet.get());
            }
            if (sent < 0 && sent != AVERROR(EAGAIN) && !draining)
                continue;  // one bad packet: the next may decode
        }
        int got = 0;
        while ((got = avcodec_receive_frame(decoder.get(), frame.get())) >= 0) {
            // Each new frame replaces the kept one, so a clip that ends before the target leaves
            // its last frame here.
            av_frame_unref(kept.get());
            av_frame_move_ref(kept.get(), frame.get());
            have = true;
            const int64_t pts = kept->best_effort_timestamp;
            // A frame without a timestamp is kept but cannot end the search.
            if (pts != AV_NOPTS_VALUE && pts >= target) {
                reached = true;
                break;
            }
        }
        if (draining && got == AVERROR_EOF)
            break;
        if (draining && got < 0 && got != AVERROR(EAGAIN))
            break;
    }
    if (!have)
        return failure(QStringLiteral("o vídeo não pôde ser decodificado"));

    const int rotation = FrameConverter::rotation(stream);
    const bool sideways = rotation == 90 || rotation == 270;
    // A 1920x1080 frame turned by 90 is fitted as 1080x1920, giving 202x360. It is scaled lying
    // down, at 360x202, and the rotation below then makes it 202x360.
    const QSize upright = sideways ? QSize(kept->height, kept->width) : QSize(kept->width, kept->height);
    const QSize size = fitted(upright, box);
    QImage picture = scaled(kept.get(), sideways ? size.transposed() : size);
    if (picture.isNull())
        return failure(QStringLiteral("o vídeo não pôde ser decodificado"));
    if (rotation != 0)
        picture = picture.transformed(QTransform().rotate(rotation));
    return {picture, {}};
}

} // namespace tvx
