#pragma once

#include <QImage>

#include <array>

struct AVFrame;
struct AVStream;
struct SwsContext;

namespace tvx {

// Turns decoded video frames into premultiplied BGRA pictures: untagged HD
// is read as BT.709 and SD as BT.601, limited or full range as tagged, and
// the stream's rotation is applied so a phone's portrait clip stands upright.
// Not thread-safe: one caller at a time.
class FrameConverter final {
public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter &) = delete;
    FrameConverter &operator=(const FrameConverter &) = delete;

    // Clockwise degrees: 0, 90, 180 or 270.
    QImage convert(const AVFrame *frame, int rotation);

    // The clockwise turn a stream's display matrix asks for: 0, 90, 180 or 270.
    static int rotation(AVStream *stream);

    // The matrix a frame is read with (an SWS_CS_* value).
    static int colorMatrix(const AVFrame *frame);

    // A picture of exactly `size` that libswscale may write into: its SIMD
    // paths store whole blocks of 16 pixels, past the end of a row whose
    // width is no multiple of 16, so rows are padded to 64 bytes and slack
    // follows the last one.
    static QImage scaleTarget(QSize size, QImage::Format format);
    static int scaleStride(int width) { return (width * 4 + 63) / 64 * 64; }
    static constexpr int kScaleSlack = 256;

private:
    QImage &target(int width, int height);

    SwsContext *sws_ = nullptr;
    // Pictures handed out are shared with the outputs; one is written again
    // only once nobody else holds it, so a frame costs no allocation.
    std::array<QImage, 4> pool_;
    size_t next_ = 0;
};

} // namespace tvx
