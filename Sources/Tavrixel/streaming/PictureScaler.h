#pragma once

#include "streaming/PictureOps.h"

#include <QImage>
#include <QRectF>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace tvx {

// The destination rows a scale writes, each exactly as a whole-picture scale
// writes it, so scalers on several threads can share one picture.
struct RowRange {
    int first = 0;
    int end = std::numeric_limits<int>::max();
};

// Stretches BGRA pictures (premultiplied alpha) into views with bilinear
// filtering, in fixed point: every channel within half a level of the exact
// bilinear value. Sample centres are aligned (pixel i of n covers
// [i, i + 1) × span / n), edges repeat the outermost pixel. Keeps the
// tables of the last sizes and two filtered rows, so it belongs to one thread.
class PictureScaler final {
public:
    // Stretches `source` (or the part `sourceRect` names) to fill
    // `destination`; a whole-pixel part of the destination's size is copied
    // bit for bit. A missing or non-BGRA source gives opaque black; an empty
    // part leaves the destination as it was.
    void scale(const QImage &source, const PixelView &destination, std::optional<QRectF> sourceRect = std::nullopt,
               RowRange rows = {});
    void scale(const PixelView &source, const PixelView &destination, std::optional<QRectF> sourceRect = std::nullopt,
               RowRange rows = {});

private:
    struct Axis {
        std::vector<int> first, second;
        std::vector<std::uint32_t> weights; // (unit − w) | w << 16, as the row filter takes them
    };
    void plan(Axis &axis, int count, double start, double span, int size);
    void filterRow(const std::uint32_t *source, std::int16_t *out) const;
    int ensureRow(const PixelView &source, int row, int keep);

    Axis xs_, ys_;
    double key_[8] = {};
    std::vector<std::int16_t> rows_[2];
    int rowOf_[2] = {-1, -1};
};

} // namespace tvx
