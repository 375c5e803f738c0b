#pragma once

#include <QImage>

#include <cstdint>
#include <memory>

struct AVFrame;
struct AVBufferPool;

// A composed picture converted once to the encoders' pixel format (8-bit
// 4:2:0 planar, BT.709 video range) and shared, unchanged, by every encoder
// of that format: the stream encoder and the recorder take the same picture.
namespace tvx {

class YuvPicture {
public:
    YuvPicture() = default;
    bool isNull() const { return !frame_; }
    int width() const;
    int height() const;
    // Reference-counted; encoders take their own reference, never write into it.
    const AVFrame *frame() const { return frame_.get(); }

private:
    friend class YuvConverter;
    explicit YuvPicture(std::shared_ptr<AVFrame> frame) : frame_(std::move(frame)) {}
    std::shared_ptr<AVFrame> frame_;
};

// Converts BGRA pictures (B, G, R, A bytes in memory: QImage's ARGB32,
// ARGB32_Premultiplied and RGB32; alpha ignored) into pooled 4:2:0 pictures
// of the same size, each chroma sample the mean of its 2 × 2 pixels. Within
// one level of the exact BT.709 values. One converter belongs to one thread
// (the engine's video tick).
class YuvConverter final {
public:
    YuvConverter() = default;
    ~YuvConverter();
    YuvConverter(const YuvConverter &) = delete;
    YuvConverter &operator=(const YuvConverter &) = delete;

    // A null picture for an image that is not 32-bit or has an odd size.
    YuvPicture convert(const QImage &image);
    YuvPicture convert(const std::uint8_t *bgra, int width, int height, int stride);
    // Makes `count` pictures of that size ready in the pool, their memory
    // touched, so a queue filling up later takes no new memory.
    void reserve(int width, int height, int count);
    // The last picture converted (shared, not copied), until `forget`.
    YuvPicture last() const { return last_; }
    void forget() { last_ = {}; }

private:
    bool prepare(int width, int height);
    void release();

    int width_ = 0;
    int height_ = 0;
    AVBufferPool *pool_ = nullptr;
    YuvPicture last_;
};

} // namespace tvx
