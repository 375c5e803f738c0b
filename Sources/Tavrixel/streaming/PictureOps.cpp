/*
 * Mixes and overlays 32-bit pixels row by row, working directly in the memory the views point at.
 * The fade is a weighted mean with weights out of 256, and the in-place form is the same routine
 * with the destination passed as its first picture. The overlay scales what lies below by the
 * uncovered share of the pixel on top, then adds that pixel. Both take blocks of four pixels with
 * SSE2 where available, and a plain loop finishes the row or does all of it elsewhere. Sizes that
 * differ are cut to the smallest.
 */
#include "streaming/PictureOps.h"

#include "graphics/PixelLanes.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tvx {

bool isBgra(const QImage &image)
{
    // The test is on the pixel layout. A null image reports an invalid format and so lands in the
    // default branch.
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
    // Goes row by row because bytesPerLine may exceed width × 4; in a view cut from a larger
    // picture, the pixels beside it must stay untouched.
    for (int y = 0; y < view.height; ++y)
        std::fill_n(view.row(y), view.width, 0xff000000u);
}

void blendInto(const PixelView &destination, const PixelView &source, double alpha)
{
    blend(destination, destination, source, alpha);
}

void blend(const PixelView &destination, const PixelView &from, const PixelView &to, double alpha)
{
    // The scale is 256 rather than 255 so that the division is a shift and alpha 1 returns the
    // source exactly. Fractions are cut off: alpha 0.3 gives a = 76 and b = 180, so from 100 to
    // 200 yields 33200 >> 8 = 129.
    const std::uint32_t a = std::uint32_t(std::clamp(alpha * 256.0, 0.0, 256.0));
    const std::uint32_t b = 256 - a;
    const int w = std::min({destination.width, from.width, to.width});
    const int h = std::min({destination.height, from.height, to.height});
    for (int y = 0; y < h; ++y) {
        std::uint32_t *d = destination.row(y);
        const std::uint32_t *f = from.row(y);
        const std::uint32_t *s = to.row(y);
        int x = 0;
#if defined(__SSE2__)
        // Four pixels at a time in 16-bit lanes: s × a + f × b ≤ 255 × 256.
        const __m128i va = _mm_set1_epi16(short(a)), vb = _mm_set1_epi16(short(b)), zero = _mm_setzero_si128();
        const auto mix = [&](__m128i sp, __m128i fp) {
            // The products use the full unsigned 16 bits, so the shift must be the logical one; an
            // arithmetic shift would treat large sums as negative.
            return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sp, va), _mm_mullo_epi16(fp, vb)), 8);
        };
        for (; x + 4 <= w; x += 4) {
            const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + x));
            const __m128i fp = _mm_loadu_si128(reinterpret_cast<const __m128i *>(f + x));
            const __m128i lo = mix(_mm_unpacklo_epi8(sp, zero), _mm_unpacklo_epi8(fp, zero));
            const __m128i hi = mix(_mm_unpackhi_epi8(sp, zero), _mm_unpackhi_epi8(fp, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + x), _mm_packus_epi16(lo, hi));
        }
#endif
        // Two channels per multiply (byte lanes 0 and 2, then 1 and 3): a + b
        // is 256, so no lane sum reaches 65536.
        for (; x < w; ++x) {
            // Both inputs are read before d[x] is written, which is what lets the destination be
            // one of them.
            const std::uint32_t sp = s[x], fp = f[x];
            const std::uint32_t rb = ((sp & 0x00ff00ffu) * a + (fp & 0x00ff00ffu) * b) >> 8;
            // Not shifted back down: the multiply by 256 has already moved channels 1 and 3 to
            // their final bytes, and the mask drops the fractions.
            const std::uint32_t ga = ((sp >> 8) & 0x00ff00ffu) * a + ((fp >> 8) & 0x00ff00ffu) * b;
            d[x] = (rb & 0x00ff00ffu) | (ga & 0xff00ff00u);
        }
    }
}

void compositeOver(const PixelView &bottom, const PixelView &top)
{
    const int w = std::min(bottom.width, top.width);
    const int h = std::min(bottom.height, top.height);
    for (int y = 0; y < h; ++y) {
        std::uint32_t *d = bottom.row(y);
        const std::uint32_t *s = top.row(y);
        int x = 0;
#if defined(__SSE2__)
        // Four pixels at a time, the same rounding as the lanes below.
        const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
        const auto under = [&](__m128i dp, __m128i sp) {
            return lanes::scale(dp, _mm_sub_epi16(full, lanes::alphas(sp)));
        };
        for (; x + 4 <= w; x += 4) {
            const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + x));
            // Graphics leave most of the picture untouched: skip clear runs fast.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(sp, zero)) == 0xffff)
                continue;
            const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + x));
            const __m128i lo = under(_mm_unpacklo_epi8(dp, zero), _mm_unpacklo_epi8(sp, zero));
            const __m128i hi = under(_mm_unpackhi_epi8(dp, zero), _mm_unpackhi_epi8(sp, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + x), _mm_adds_epu8(_mm_packus_epi16(lo, hi), sp));
        }
#endif
        while (x < w) {
            // Graphics leave most of the picture untouched: skip clear runs fast.
            if (x + 4 <= w && (s[x] | s[x + 1] | s[x + 2] | s[x + 3]) == 0) {
                x += 4;
                continue;
            }
            const std::uint32_t sp = s[x];
            const std::uint32_t sa = sp >> 24;
            // An opaque pixel hides everything below it, so the destination need not be read.
            if (sa == 255) {
                d[x] = sp;
            } else if (sp != 0) {
                const std::uint32_t m = 255 - sa;
                const std::uint32_t dp = d[x];
                // The source is added unscaled because its colours already carry its alpha. With
                // sa = 100, the destination is weighted by m = 155.
                d[x] = sp + lanes::scalePixel(dp, m);
            }
            ++x;
        }
    }
}

} // namespace tvx
