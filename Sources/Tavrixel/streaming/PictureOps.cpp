#include "streaming/PictureOps.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tvx {

bool isBgra(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB32:
        return true;
    default:
        return false;
    }
}

void fillOpaqueBlack(const PixelView &view)
{
    for (int y = 0; y < view.height; ++y)
        std::fill_n(view.row(y), view.width, 0xff000000u);
}

void blendInto(const PixelView &destination, const PixelView &source, double alpha)
{
    const std::uint32_t a = std::uint32_t(std::clamp(alpha * 256.0, 0.0, 256.0));
    const std::uint32_t b = 256 - a;
    const int w = std::min(destination.width, source.width);
    const int h = std::min(destination.height, source.height);
    for (int y = 0; y < h; ++y) {
        std::uint32_t *d = destination.row(y);
        const std::uint32_t *s = source.row(y);
        // Two channels per multiply (byte lanes 0 and 2, then 1 and 3): a + b
        // is 256, so no lane sum reaches 65536.
        for (int x = 0; x < w; ++x) {
            const std::uint32_t sp = s[x], dp = d[x];
            const std::uint32_t rb = ((sp & 0x00ff00ffu) * a + (dp & 0x00ff00ffu) * b) >> 8;
            const std::uint32_t ga = ((sp >> 8) & 0x00ff00ffu) * a + ((dp >> 8) & 0x00ff00ffu) * b;
            d[x] = (rb & 0x00ff00ffu) | (ga & 0xff00ff00u);
        }
    }
}

namespace {

// x × m / 255, rounded, for 8-bit x and m, on two lanes at once.
inline std::uint32_t scaleLanes(std::uint32_t lanes, std::uint32_t m)
{
    std::uint32_t t = lanes * m + 0x00800080u;
    t = (t + ((t >> 8) & 0x00ff00ffu)) >> 8;
    return t & 0x00ff00ffu;
}

} // namespace

void compositeOver(const PixelView &bottom, const PixelView &top)
{
    const int w = std::min(bottom.width, top.width);
    const int h = std::min(bottom.height, top.height);
    for (int y = 0; y < h; ++y) {
        std::uint32_t *d = bottom.row(y);
        const std::uint32_t *s = top.row(y);
        int x = 0;
        while (x < w) {
            // Graphics leave most of the picture untouched: skip clear runs fast.
            if (x + 4 <= w && (s[x] | s[x + 1] | s[x + 2] | s[x + 3]) == 0) {
                x += 4;
                continue;
            }
            const std::uint32_t sp = s[x];
            const std::uint32_t sa = sp >> 24;
            if (sa == 255) {
                d[x] = sp;
            } else if (sp != 0) {
                const std::uint32_t m = 255 - sa;
                const std::uint32_t dp = d[x];
                const std::uint32_t rb = scaleLanes(dp & 0x00ff00ffu, m);
                const std::uint32_t ga = scaleLanes((dp >> 8) & 0x00ff00ffu, m);
                d[x] = sp + (rb | (ga << 8));
            }
            ++x;
        }
    }
}

PictureScaler::~PictureScaler() { sws_freeContext(sws_); }

SwsContext *PictureScaler::context(int sw, int sh, int dw, int dh)
{
    if (sws_ && sizes_[0] == sw && sizes_[1] == sh && sizes_[2] == dw && sizes_[3] == dh)
        return sws_;
    sws_freeContext(sws_);
    sws_ = sws_alloc_context();
    if (!sws_)
        return nullptr;
    av_opt_set_int(sws_, "srcw", sw, 0);
    av_opt_set_int(sws_, "srch", sh, 0);
    av_opt_set_int(sws_, "src_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(sws_, "dstw", dw, 0);
    av_opt_set_int(sws_, "dsth", dh, 0);
    av_opt_set_int(sws_, "dst_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(sws_, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(sws_, "threads", 1, 0);
    if (sws_init_context(sws_, nullptr, nullptr) < 0) {
        sws_freeContext(sws_);
        sws_ = nullptr;
        return nullptr;
    }
    sizes_[0] = sw;
    sizes_[1] = sh;
    sizes_[2] = dw;
    sizes_[3] = dh;
    return sws_;
}

namespace {

// An AVFrame over memory it does not own.
AVFrame *borrowed(const std::uint8_t *data, int width, int height, int stride)
{
    AVFrame *f = av_frame_alloc();
    if (!f)
        return nullptr;
    f->buf[0] = av_buffer_create(const_cast<std::uint8_t *>(data), size_t(stride) * size_t(height),
                                 [](void *, std::uint8_t *) {}, nullptr, 0);
    if (!f->buf[0]) {
        av_frame_free(&f);
        return nullptr;
    }
    f->format = AV_PIX_FMT_BGRA;
    f->width = width;
    f->height = height;
    f->data[0] = const_cast<std::uint8_t *>(data);
    f->linesize[0] = stride;
    return f;
}

} // namespace

void PictureScaler::scale(const QImage &source, const PixelView &destination, std::optional<QRectF> sourceRect)
{
    if (!destination.data || destination.width < 1 || destination.height < 1)
        return;
    if (source.isNull() || !isBgra(source)) {
        fillOpaqueBlack(destination);
        return;
    }
    const QRectF whole(0, 0, source.width(), source.height());
    const QRectF wanted = sourceRect ? sourceRect->intersected(whole) : whole;
    const int x0 = int(std::floor(wanted.left())), y0 = int(std::floor(wanted.top()));
    const int x1 = int(std::ceil(wanted.right())), y1 = int(std::ceil(wanted.bottom()));
    const int sw = x1 - x0, sh = y1 - y0;
    if (wanted.isEmpty() || sw < 1 || sh < 1)
        return;
    const std::uint8_t *base = source.constBits() + std::ptrdiff_t(y0) * source.bytesPerLine() + std::ptrdiff_t(x0) * 4;
    const int stride = int(source.bytesPerLine());
    if (sw == destination.width && sh == destination.height) {
        for (int y = 0; y < sh; ++y)
            std::memcpy(destination.row(y), base + std::ptrdiff_t(y) * stride, size_t(sw) * 4);
        return;
    }
    SwsContext *sws = context(sw, sh, destination.width, destination.height);
    if (!sws)
        return;
    AVFrame *src = borrowed(base, sw, sh, stride);
    AVFrame *dst = borrowed(destination.data, destination.width, destination.height, destination.bytesPerLine);
    if (src && dst)
        sws_scale_frame(sws, dst, src);
    av_frame_free(&src);
    av_frame_free(&dst);
}

} // namespace tvx
