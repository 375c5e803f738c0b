#pragma once

#include <QImage>

#include <cstdint>

// The pixel work of the programme: the fade between two pictures and the
// graphics laid over the picture (stretching is PictureScaler's). All on
// 32-bit BGRA with premultiplied alpha, rows from the top.
namespace tvx {

// A rectangle of pixels inside a larger picture.
struct PixelView {
    std::uint8_t *data = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;

    std::uint32_t *row(int y) const { return reinterpret_cast<std::uint32_t *>(data + std::ptrdiff_t(y) * bytesPerLine); }
    // Rows [first, end) as a view of their own.
    PixelView rows(int first, int end) const
    {
        return {data + std::ptrdiff_t(first) * bytesPerLine, width, end - first, bytesPerLine};
    }
};

// Whether a source picture can be used as it is (BGRA in memory).
bool isBgra(const QImage &image);

// Opaque black (B 0, G 0, R 0, A 255) over the whole view.
void fillOpaqueBlack(const PixelView &view);

// destination = (source × a + destination × (256 − a)) >> 8 per channel, with
// a = alpha × 256 clamped to 0…256: 0 keeps the destination, 1 gives the source.
void blendInto(const PixelView &destination, const PixelView &source, double alpha);
// The same weighted mean of `from` and `to`, written to `destination` (which
// may be either of them).
void blend(const PixelView &destination, const PixelView &from, const PixelView &to, double alpha);

// Premultiplied source-over: `top` drawn over `bottom` in place; views of one size.
void compositeOver(const PixelView &bottom, const PixelView &top);

} // namespace tvx

// Stretching, for the callers that take every pixel operation from here.
#include "streaming/PictureScaler.h"
