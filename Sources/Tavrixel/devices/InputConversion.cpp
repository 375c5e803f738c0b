/*
 * Converts UYVY 4:2:2 pictures to opaque BGRA with integer arithmetic. Rows are independent of one
 * another, so callers may split a picture into row ranges and convert them on several threads.
 * Within a row, SSE2 takes eight pixels at a time where it is available, and pair() does the rest
 * with the same factors and rounding, so no seam shows between them.
 */
#include "devices/InputConversion.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tvx::conversion {

namespace {

// BT.709 video range in 3.13 fixed point, small enough for 16-bit lanes:
// luma 255/219, and the chroma terms 2(1-Kr), 2(1-Kb) and the green mix, times 255/224.
constexpr int kY = 9539, kRV = 14686, kGU = -1747, kGV = -4366, kBU = 17305;

// Adding 4096, half of 8192, rounds to nearest. Luma 235 gives 219 * 9539 = 2089041, which becomes
// 255; anything beyond the range is clamped.
inline uchar channel(int v)
{
    v = (v + 4096) >> 13;
    return uchar(v < 0 ? 0 : v > 255 ? 255 : v);
}

// One pair (or a last single pixel) the plain way.
inline void pair(const uchar *s, uchar *d, bool both)
{
    // The bytes are U, Y0, V, Y1, so both pixels share one chroma pair. Without `both`, just one
    // pixel is written and an odd row does not run past its end.
    const int u = s[0] - 128, v = s[2] - 128;
    const int r = kRV * v, g = kGU * u + kGV * v, b = kBU * u;
    for (int k = 0; k < (both ? 2 : 1); ++k, d += 4) {
        const int y = (s[1 + 2 * k] - 16) * kY;
        d[0] = channel(y + b);
        d[1] = channel(y + g);
        d[2] = channel(y + r);
        d[3] = 255;
    }
}

#if defined(__SSE2__)
// Eight pixels: 16 bytes in, 32 out. Chroma terms are made once per pair and
// the saturating packs do the clamping.
inline void eight(const uchar *s, uchar *d)
{
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    // In each 16-bit lane luma is the high byte and chroma the low one, which leaves U and V
    // alternating in `c`.
    const __m128i y = _mm_sub_epi16(_mm_srli_epi16(in, 8), _mm_set1_epi16(16));
    const __m128i c = _mm_sub_epi16(_mm_and_si128(in, _mm_set1_epi16(0x00ff)), _mm_set1_epi16(128));
    const __m128i yk = _mm_set1_epi16(kY), round = _mm_set1_epi32(4096);
    // The products need 32 bits, so low and high halves are computed apart and interleaved again
    // below.
    const __m128i ylo = _mm_mullo_epi16(y, yk), yhi = _mm_mulhi_epi16(y, yk);
    const __m128i y0 = _mm_add_epi32(_mm_unpacklo_epi16(ylo, yhi), round);
    const __m128i y1 = _mm_add_epi32(_mm_unpackhi_epi16(ylo, yhi), round);
    const auto terms = [&](int ku, int kv) {
        // Multiplies U by `ku` and V by `kv` and adds the two, giving one 32-bit term per pixel
        // pair.
        return _mm_madd_epi16(c, _mm_set1_epi32(int(std::uint32_t(std::uint16_t(kv)) << 16 | std::uint16_t(ku))));
    };
    const auto bytes = [&](__m128i k) {
        // Unpacking `k` with itself repeats each chroma term for the two pixels that share it.
        const __m128i lo = _mm_srai_epi32(_mm_add_epi32(y0, _mm_unpacklo_epi32(k, k)), 13);
        const __m128i hi = _mm_srai_epi32(_mm_add_epi32(y1, _mm_unpackhi_epi32(k, k)), 13);
        const __m128i w = _mm_packs_epi32(lo, hi);
        return _mm_packus_epi16(w, w);
    };
    // Interleaving B with G and R with 255, then those pairs, yields the byte order B, G, R, A.
    const __m128i bg = _mm_unpacklo_epi8(bytes(terms(kBU, 0)), bytes(terms(kGU, kGV)));
    const __m128i ra = _mm_unpacklo_epi8(bytes(terms(0, kRV)), _mm_set1_epi8(char(0xff)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_unpacklo_epi16(bg, ra));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 16), _mm_unpackhi_epi16(bg, ra));
}
#endif

} // namespace

void uyvyToBgraRows(const uchar *src, int srcStride, uchar *dst, int dstStride, int width, int firstRow,
                    int endRow)
{
    for (int row = firstRow; row < endRow; ++row) {
        const uchar *s = src + std::ptrdiff_t(row) * srcStride;
        uchar *d = dst + std::ptrdiff_t(row) * dstStride;
        int x = 0;
#if defined(__SSE2__)
        // For a width of 13, this loop takes 8 pixels, and the next one two pairs and a last
        // single pixel.
        for (; x + 8 <= width; x += 8, s += 16, d += 32)
            eight(s, d);
#endif
        for (; x < width; x += 2, s += 4, d += 8)
            pair(s, d, x + 1 < width);
    }
}

void uyvyToBgra(const uchar *src, int srcStride, uchar *dst, int dstStride, int width, int height)
{
    uyvyToBgraRows(src, srcStride, dst, dstStride, width, 0, height);
}

} // namespace tvx::conversion
