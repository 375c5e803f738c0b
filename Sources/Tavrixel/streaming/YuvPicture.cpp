#include "streaming/YuvPicture.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace tvx {

int YuvPicture::width() const { return frame_ ? frame_->width : 0; }
int YuvPicture::height() const { return frame_ ? frame_->height : 0; }

YuvConverter::YuvConverter(int threads) : threads_(threads) {}

YuvConverter::~YuvConverter() { release(); }

void YuvConverter::release()
{
    sws_freeContext(sws_);
    sws_ = nullptr;
    // Pictures still held by encoders keep their buffers; the pool goes with the last one.
    av_buffer_pool_uninit(&pool_);
    width_ = height_ = 0;
}

bool YuvConverter::prepare(int width, int height)
{
    if (sws_ && width == width_ && height == height_)
        return true;
    release();
    SwsContext *sws = sws_alloc_context();
    if (!sws)
        return false;
    av_opt_set_int(sws, "srcw", width, 0);
    av_opt_set_int(sws, "srch", height, 0);
    av_opt_set_int(sws, "src_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(sws, "dstw", width, 0);
    av_opt_set_int(sws, "dsth", height, 0);
    av_opt_set_int(sws, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(sws, "sws_flags", SWS_BICUBIC, 0);
    av_opt_set_int(sws, "threads", threads_, 0);
    if (sws_init_context(sws, nullptr, nullptr) < 0) {
        sws_freeContext(sws);
        return false;
    }
    const int *bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(sws, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    const int size = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, width, height, 32);
    pool_ = av_buffer_pool_init(size_t(size), nullptr);
    if (!pool_) {
        sws_freeContext(sws);
        return false;
    }
    sws_ = sws;
    width_ = width;
    height_ = height;
    return true;
}

YuvPicture YuvConverter::convert(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB32:
        return convert(image.constBits(), image.width(), image.height(), int(image.bytesPerLine()));
    default:
        return {};
    }
}

YuvPicture YuvConverter::convert(const std::uint8_t *bgra, int width, int height, int stride)
{
    if (!bgra || width < 2 || height < 2 || (width | height) & 1 || !prepare(width, height))
        return {};
    std::shared_ptr<AVFrame> dst(av_frame_alloc(), [](AVFrame *f) { av_frame_free(&f); });
    AVFrame *src = av_frame_alloc();
    if (!dst || !src) {
        av_frame_free(&src);
        return {};
    }
    dst->format = AV_PIX_FMT_YUV420P;
    dst->width = width;
    dst->height = height;
    dst->color_range = AVCOL_RANGE_MPEG;
    dst->colorspace = AVCOL_SPC_BT709;
    dst->color_primaries = AVCOL_PRI_BT709;
    dst->color_trc = AVCOL_TRC_BT709;
    dst->buf[0] = av_buffer_pool_get(pool_);
    // The source is borrowed for the call: a buffer that frees nothing keeps
    // swscale from copying the whole picture first.
    src->buf[0] = av_buffer_create(const_cast<std::uint8_t *>(bgra), size_t(stride) * size_t(height),
                                   [](void *, std::uint8_t *) {}, nullptr, AV_BUFFER_FLAG_READONLY);
    bool ok = dst->buf[0] && src->buf[0];
    if (ok) {
        av_image_fill_arrays(dst->data, dst->linesize, dst->buf[0]->data, AV_PIX_FMT_YUV420P, width, height, 32);
        src->format = AV_PIX_FMT_BGRA;
        src->width = width;
        src->height = height;
        src->data[0] = const_cast<std::uint8_t *>(bgra);
        src->linesize[0] = stride;
        ok = sws_scale_frame(sws_, dst.get(), src) >= 0;
    }
    av_frame_free(&src);
    return ok ? YuvPicture(std::move(dst)) : YuvPicture();
}

} // namespace tvx
