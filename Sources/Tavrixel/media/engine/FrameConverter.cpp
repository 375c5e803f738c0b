#include "media/engine/FrameConverter.h"

#include <QTransform>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace tvx {

FrameConverter::~FrameConverter() { sws_freeContext(sws_); }

int FrameConverter::rotation(AVStream *stream)
{
    const auto *matrix = reinterpret_cast<const int32_t *>(
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix)
        return 0;
    const double ccw = av_display_rotation_get(matrix);
    if (!std::isfinite(ccw))
        return 0;
    int clockwise = int(std::lround(-ccw / 90.0)) * 90 % 360;
    return clockwise < 0 ? clockwise + 360 : clockwise;
}

int FrameConverter::colorMatrix(const AVFrame *f)
{
    switch (f->colorspace) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    default:
        // The library would take BT.601 for everything, which turns an HD
        // broadcast red into another red.
        return (f->width >= 1280 || f->height >= 720) ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

QImage &FrameConverter::target(int width, int height)
{
    for (QImage &image : pool_)
        if (image.width() == width && image.height() == height && image.isDetached())
            return image;
    QImage &image = pool_[next_++ % pool_.size()];
    // Opaque: a picture without alpha is copied onto the output instead of
    // blended (the converter writes full alpha, so the bytes are the same).
    image = scaleTarget(QSize(width, height), QImage::Format_RGB32);
    return image;
}

QImage FrameConverter::scaleTarget(QSize size, QImage::Format format)
{
    if (size.width() < 1 || size.height() < 1)
        return {};
    const int stride = scaleStride(size.width());
    const size_t bytes = size_t(stride) * size_t(size.height()) + kScaleSlack;
    // A picture is written whole at once: on huge pages a new one costs a
    // few faults instead of thousands, which stalled a clip's first frames
    // for a tenth of a second each.
    constexpr size_t huge = size_t(2) << 20;
    const size_t align = bytes >= huge ? huge : 64;
    const size_t rounded = (bytes + align - 1) / align * align;
    auto *data = static_cast<uchar *>(std::aligned_alloc(align, rounded));
    if (!data)
        return {};
    if (align == huge)
        madvise(data, rounded, MADV_HUGEPAGE);
    return QImage(data, size.width(), size.height(), stride, format, [](void *d) { std::free(d); }, data);
}

QImage FrameConverter::convert(const AVFrame *f, int rotation)
{
    if (!f || f->width < 1 || f->height < 1)
        return {};
    const auto format = AVPixelFormat(f->format);
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(format);
    if (!desc)
        return {};
    sws_ = sws_getCachedContext(sws_, f->width, f->height, format, f->width, f->height, AV_PIX_FMT_BGRA,
                                SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_)
        return {};
    if (!(desc->flags & AV_PIX_FMT_FLAG_RGB)) {
        const int matrix = colorMatrix(f);
        const int full = (f->color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
                          format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P) ? 1 : 0;
        // Setting the tables is not free; a cached context keeps them, and a
        // new one (the picture size changed) starts from the library's own.
        int *inv = nullptr, *table = nullptr, srcRange = 0, dstRange = 0, b = 0, c = 0, s = 0;
        sws_getColorspaceDetails(sws_, &inv, &srcRange, &table, &dstRange, &b, &c, &s);
        const int *wanted = sws_getCoefficients(matrix);
        if (!inv || std::memcmp(inv, wanted, 4 * sizeof(int)) != 0 || srcRange != full || dstRange != 1)
            sws_setColorspaceDetails(sws_, wanted, full, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                                     1 << 16);
    }
    QImage &out = target(f->width, f->height);
    if (out.isNull())
        return {};
    uint8_t *dst[4] = {out.bits(), nullptr, nullptr, nullptr};
    const int stride[4] = {int(out.bytesPerLine()), 0, 0, 0};
    sws_scale(sws_, f->data, f->linesize, 0, f->height, dst, stride);
    QImage result = out;
    if (desc->flags & AV_PIX_FMT_FLAG_ALPHA) {
        // The converter gives straight alpha; the renderer draws premultiplied.
        result = QImage(out.constBits(), out.width(), out.height(), out.bytesPerLine(), QImage::Format_ARGB32)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (rotation % 360 != 0) {
        QTransform turn;
        turn.rotate(rotation);
        result = result.transformed(turn);
    }
    return result;
}

} // namespace tvx
