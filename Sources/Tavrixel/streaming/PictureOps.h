#pragma once

#include <QImage>
#include <QRectF>

#include <cstdint>
#include <optional>

struct SwsContext;

// The pixel work of the programme: stretching a source into a frame, the
// fade between two pictures and the graphics laid over the picture. All on
// 32-bit BGRA with premultiplied alpha, rows from the top.
namespace tvx {

// A rectangle of pixels inside a larger picture.
struct PixelView {
    std::uint8_t *data = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;

    std::uint32_t *row(int y) const { return reinterpret_cast<std::uint32_t *>(data + std::ptrdiff_t(y) * bytesPerLine); }
};

// Whether a source picture can be used as it is (BGRA in memory).
bool isBgra(const QImage &image);

// Opaque black (B 0, G 0, R 0, A 255) over the whole view.
void fillOpaqueBlack(const PixelView &view);

// destination = (source × a + destination × (256 − a)) >> 8 per channel, with
// a = alpha × 256 clamped to 0…256: 0 keeps the destination, 1 gives the source.
void blendInto(const PixelView &destination, const PixelView &source, double alpha);

// Premultiplied source-over: `top` drawn over `bottom` in place; views of one size.
void compositeOver(const PixelView &bottom, const PixelView &top);

// Stretches pictures into views. Keeps the scaler of the last sizes, so it
// belongs to one thread.
class PictureScaler final {
public:
    PictureScaler() = default;
    ~PictureScaler();
    PictureScaler(const PictureScaler &) = delete;
    PictureScaler &operator=(const PictureScaler &) = delete;

    // Stretches `source` (or the part `sourceRect` names, grown to whole
    // pixels) to fill `destination`; a part of the destination's size is
    // copied unscaled. A missing or non-BGRA source gives opaque black; an
    // empty part leaves the destination as it was.
    void scale(const QImage &source, const PixelView &destination, std::optional<QRectF> sourceRect = std::nullopt);

private:
    SwsContext *context(int sw, int sh, int dw, int dh);

    SwsContext *sws_ = nullptr;
    int sizes_[4] = {0, 0, 0, 0};
};

} // namespace tvx
