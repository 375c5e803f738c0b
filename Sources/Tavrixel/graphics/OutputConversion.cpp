/*
 * Converts rendered pictures into the layouts the outputs take, row by row, with separate strides
 * for source and destination. The conversion to 4:2:2 uses integer coefficients worked out at
 * compile time; the other functions fill with black, undo premultiplication, extract the alpha or
 * copy rows. Nothing is allocated or checked, so callers must supply buffers large enough for the
 * given sizes.
 */
#include "graphics/OutputConversion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tvx::conversion {

namespace {

// BT.709, full-range RGB in, video range out, 16-bit fixed point. Chroma
// coefficients are halved because they apply to the sum of a pixel pair.
constexpr int shift = 16;
constexpr double ys = 219.0 / 255.0 * (1 << shift);
constexpr double cs = 224.0 / 255.0 * (1 << shift);
constexpr double kr = 0.2126, kg = 0.7152, kb = 0.0722;
constexpr int32_t yr = int32_t(kr * ys + 0.5), yg = int32_t(kg * ys + 0.5), yb = int32_t(kb * ys + 0.5);
// The cast cuts towards zero, so negative coefficients subtract a half to round to nearest where
// positive ones add it.
constexpr int32_t ur = int32_t(-kr / (2 * (1 - kb)) * cs / 2 - 0.5);
constexpr int32_t ug = int32_t(-kg / (2 * (1 - kb)) * cs / 2 - 0.5);
constexpr int32_t ub = int32_t(0.5 * cs / 2 + 0.5);
constexpr int32_t vr = int32_t(0.5 * cs / 2 + 0.5);
constexpr int32_t vg = int32_t(-kg / (2 * (1 - kr)) * cs / 2 - 0.5);
constexpr int32_t vb = int32_t(-kb / (2 * (1 - kr)) * cs / 2 - 0.5);
// Black level 16 plus one half, so the later shift rounds. White sums to 255 × 56284 + 1081344 =
// 15433764, which shifts down to 235.
constexpr int32_t yOffset = (16 << shift) + (1 << (shift - 1));
constexpr int32_t cOffset = (128 << shift) + (1 << (shift - 1));

inline uint8_t clampTo(int32_t v, int lo, int hi) { return uint8_t(std::clamp(v >> shift, lo, hi)); }

void rowToUyvy(const uint8_t *s, uint8_t *d, int width)
{
    const int pairs = width / 2;
    for (int i = 0; i < pairs; ++i) {
        const int32_t b0 = s[0], g0 = s[1], r0 = s[2];
        const int32_t b1 = s[4], g1 = s[5], r1 = s[6];
        const int32_t rs = r0 + r1, gs = g0 + g1, bs = b0 + b1;
        d[0] = clampTo(ur * rs + ug * gs + ub * bs + cOffset, 16, 240);
        d[1] = clampTo(yr * r0 + yg * g0 + yb * b0 + yOffset, 16, 235);
        d[2] = clampTo(vr * rs + vg * gs + vb * bs + cOffset, 16, 240);
        d[3] = clampTo(yr * r1 + yg * g1 + yb * b1 + yOffset, 16, 235);
        s += 8;
        d += 4;
    }
    // The last pixel stands for both of its pair, so its halved chroma coefficients are doubled.
    // The missing neighbour gets black luma, and four bytes are written: a row needs room for
    // (width + 1) / 2 pairs.
    if (width % 2) {
        const int32_t b0 = s[0], g0 = s[1], r0 = s[2];
        d[0] = clampTo(2 * (ur * r0 + ug * g0 + ub * b0) + cOffset, 16, 240);
        d[1] = clampTo(yr * r0 + yg * g0 + yb * b0 + yOffset, 16, 235);
        d[2] = clampTo(2 * (vr * r0 + vg * g0 + vb * b0) + cOffset, 16, 240);
        d[3] = 16;
    }
}

} // namespace

void bgraToUyvy(const uchar *src, int srcStride, uchar *dst, int dstStride, int width, int height)
{
    for (int y = 0; y < height; ++y)
        rowToUyvy(src + size_t(y) * size_t(srcStride), dst + size_t(y) * size_t(dstStride), width);
}

void fillUyvyBlack(uchar *dst, int dstStride, int width, int height)
{
    // An odd width is filled to the whole pair, 5 pixels taking 12 bytes, but never past the
    // stride.
    const int bytes = std::min(dstStride, ((width + 1) / 2) * 4);
    for (int y = 0; y < height; ++y) {
        uchar *d = dst + size_t(y) * size_t(dstStride);
        for (int i = 0; i + 1 < bytes; i += 2) {
            d[i] = 128;
            d[i + 1] = 16;
        }
    }
}

void unpremultiply(uchar *bgra, int stride, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        uchar *p = bgra + size_t(y) * size_t(stride);
        for (int x = 0; x < width; ++x, p += 4) {
            const unsigned a = p[3];
            if (a == 255)
                continue;
            if (a == 0) {
                p[0] = p[1] = p[2] = 0;
                continue;
            }
            // Adding a / 2 rounds the division: colour 64 at alpha 128 gives (16320 + 64) / 128 =
            // 128. The limit catches colours greater than their alpha, which would overflow a
            // byte.
            for (int c = 0; c < 3; ++c)
                p[c] = uchar(std::min(255u, (p[c] * 255u + a / 2) / a));
        }
    }
}

void alphaToLuma(const uchar *src, int srcStride, uchar *dst, int dstStride, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        const uchar *s = src + size_t(y) * size_t(srcStride);
        // Written as 32-bit words, so destination rows must be aligned to four bytes. The
        // multiplication repeats the alpha in three bytes: 0x80 becomes 0xff808080.
        auto *d = reinterpret_cast<uint32_t *>(dst + size_t(y) * size_t(dstStride));
        for (int x = 0; x < width; ++x)
            d[x] = uint32_t(s[4 * x + 3]) * 0x010101u | 0xff000000u;
    }
}

void copyRows(const uchar *src, int srcStride, uchar *dst, int dstStride, int height)
{
    // Counted from the strides, so row padding is copied too and both buffers must hold that much
    // in the last row.
    const size_t bytes = size_t(std::min(srcStride, dstStride));
    for (int y = 0; y < height; ++y)
        std::memcpy(dst + size_t(y) * size_t(dstStride), src + size_t(y) * size_t(srcStride), bytes);
}

} // namespace tvx::conversion
