#include "streaming/PictureScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Two passes in fixed point. The row pass takes each destination pixel from
// two neighbouring source pixels (weights out of 2^14) and keeps the result
// at 7 fractional bits in 16-bit lanes; the column pass mixes two such rows
// (weights out of 2^14) and rounds once. Worst case 32640 × 2^14 + 2^20 stays
// below 2^31, so SSE2's multiply-add on 16-bit pairs does both passes.
namespace tvx {

namespace {

constexpr int unit = 1 << 14;
constexpr int rowShift = 7;         // 2^14 → 2^7 after the row pass
constexpr int columnShift = 14 + 7; // 2^21 → 1 after the column pass

bool whole(double v) { return std::abs(v - std::round(v)) < 1e-6; }

void columnPass(const std::int16_t *a, const std::int16_t *b, std::uint32_t weights, std::uint8_t *out, int channels)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i w = _mm_set1_epi32(int(weights));
    const __m128i round = _mm_set1_epi32(1 << (columnShift - 1));
    const auto mix = [&](__m128i x, __m128i y, bool high) {
        const __m128i pairs = high ? _mm_unpackhi_epi16(x, y) : _mm_unpacklo_epi16(x, y);
        return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, w), round), columnShift);
    };
    for (; i + 16 <= channels; i += 16) {
        const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i));
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
        const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i + 8));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i + 8));
        const __m128i v0 = _mm_packs_epi32(mix(a0, b0, false), mix(a0, b0, true));
        const __m128i v1 = _mm_packs_epi32(mix(a1, b1, false), mix(a1, b1, true));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(v0, v1));
    }
#endif
    const int wa = int(weights & 0xffff), wb = int(weights >> 16);
    for (; i < channels; ++i)
        out[i] = std::uint8_t((a[i] * wa + b[i] * wb + (1 << (columnShift - 1))) >> columnShift);
}

} // namespace

void PictureScaler::plan(Axis &axis, int count, double start, double span, int size)
{
    axis.first.resize(size_t(count));
    axis.second.resize(size_t(count));
    axis.weights.resize(size_t(count));
    const double step = span / count;
    for (int i = 0; i < count; ++i) {
        const double pos = std::clamp(start + (i + 0.5) * step - 0.5, 0.0, double(size - 1));
        // Neighbours always (the last pixel is the second of the last pair, at full weight), so the row
        // filter loads both with one read.
        const int first = std::max(std::min(int(pos), size - 2), 0);
        const int w = int(std::lround(std::min(pos - first, 1.0) * unit));
        axis.first[size_t(i)] = first;
        axis.second[size_t(i)] = std::min(first + 1, size - 1);
        axis.weights[size_t(i)] = std::uint32_t(unit - w) | std::uint32_t(w) << 16;
    }
}

void PictureScaler::filterRow(const std::uint32_t *source, std::int16_t *out) const
{
    const int n = int(xs_.first.size());
    const int *first = xs_.first.data(), *second = xs_.second.data();
    const std::uint32_t *weights = xs_.weights.data();
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(1 << (rowShift - 1));
    // One pixel: B0 B1 G0 G1 R0 R1 A0 A1 in 16-bit lanes, multiplied pairwise
    // by (w0, w1) and summed: four channels in 32-bit lanes.
    const auto pixel = [&](int i) {
        const __m128i ab = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(source + first[i]));
        const __m128i pairs = _mm_unpacklo_epi8(_mm_unpacklo_epi8(ab, _mm_srli_si128(ab, 4)), zero);
        const __m128i sum = _mm_madd_epi16(pairs, _mm_set1_epi32(int(weights[i])));
        return _mm_srai_epi32(_mm_add_epi32(sum, round), rowShift);
    };
    // A source one pixel wide has no pair to read.
    for (; x + 2 <= n && second[0] != first[0]; x += 2)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4 * x), _mm_packs_epi32(pixel(x), pixel(x + 1)));
#endif
    for (; x < n; ++x) {
        const std::uint32_t a = source[first[x]], b = source[second[x]];
        const int wa = int(weights[x] & 0xffff), wb = int(weights[x] >> 16);
        for (int c = 0; c < 4; ++c) {
            const int ca = int((a >> (8 * c)) & 0xff), cb = int((b >> (8 * c)) & 0xff);
            out[4 * x + c] = std::int16_t((ca * wa + cb * wb + (1 << (rowShift - 1))) >> rowShift);
        }
    }
}

// The slot holding source row `row` filtered, filtering it into the slot
// that does not hold `keep` (the other row the destination row needs).
int PictureScaler::ensureRow(const PixelView &source, int row, int keep)
{
    for (int s = 0; s < 2; ++s)
        if (rowOf_[s] == row)
            return s;
    const int s = rowOf_[0] == keep ? 1 : 0;
    filterRow(source.row(row), rows_[s].data());
    rowOf_[s] = row;
    return s;
}

void PictureScaler::scale(const QImage &source, const PixelView &destination, std::optional<QRectF> sourceRect,
                          RowRange rows)
{
    if (source.isNull() || !isBgra(source)) {
        scale(PixelView{}, destination, sourceRect, rows);
        return;
    }
    const PixelView view{const_cast<std::uint8_t *>(source.constBits()), source.width(), source.height(),
                         int(source.bytesPerLine())};
    scale(view, destination, sourceRect, rows);
}

void PictureScaler::scale(const PixelView &source, const PixelView &destination, std::optional<QRectF> sourceRect,
                          RowRange rows)
{
    if (!destination.data || destination.width < 1 || destination.height < 1)
        return;
    const int y0 = std::clamp(rows.first, 0, destination.height);
    const int y1 = std::clamp(rows.end, y0, destination.height);
    if (y0 == y1)
        return;
    if (!source.data || source.width < 1 || source.height < 1) {
        fillOpaqueBlack(destination.rows(y0, y1));
        return;
    }
    const QRectF all(0, 0, source.width, source.height);
    const QRectF wanted = sourceRect ? sourceRect->intersected(all) : all;
    if (wanted.isEmpty() || !std::isfinite(wanted.left()) || !std::isfinite(wanted.top()))
        return;
    const int dw = destination.width, dh = destination.height;
    if (whole(wanted.left()) && whole(wanted.top()) && std::abs(wanted.width() - dw) < 1e-6 &&
        std::abs(wanted.height() - dh) < 1e-6) {
        const int x0 = int(std::lround(wanted.left()));
        const int top = int(std::lround(wanted.top()));
        for (int y = y0; y < y1; ++y)
            std::memcpy(destination.row(y), source.row(top + y) + x0, size_t(dw) * 4);
        return;
    }
    const double key[8] = {double(source.width), double(source.height), wanted.left(), wanted.top(),
                           wanted.width(),       wanted.height(),       double(dw),    double(dh)};
    if (!std::equal(key, key + 8, key_)) {
        plan(xs_, dw, wanted.left(), wanted.width(), source.width);
        plan(ys_, dh, wanted.top(), wanted.height(), source.height);
        std::copy(key, key + 8, key_);
    }
    for (auto &r : rows_)
        r.resize(size_t(dw) * 4);
    rowOf_[0] = rowOf_[1] = -1; // a new picture each call
    for (int y = y0; y < y1; ++y) {
        const int a = ensureRow(source, ys_.first[size_t(y)], ys_.second[size_t(y)]);
        const int b = ensureRow(source, ys_.second[size_t(y)], ys_.first[size_t(y)]);
        columnPass(rows_[a].data(), rows_[b].data(), ys_.weights[size_t(y)],
                   reinterpret_cast<std::uint8_t *>(destination.row(y)), dw * 4);
    }
}

} // namespace tvx
