#pragma once

// Channel arithmetic shared by the pixel kernels on 32-bit premultiplied
// BGRA: x × m / 255 rounded, for 8-bit x and m.

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tvx::lanes {

// Two 8-bit channels at once, in the low bytes of each 16-bit half.
inline std::uint32_t scale(std::uint32_t lanes, std::uint32_t m)
{
    std::uint32_t t = lanes * m + 0x00800080u;
    t = (t + ((t >> 8) & 0x00ff00ffu)) >> 8;
    return t & 0x00ff00ffu;
}

// A whole pixel, every channel alpha included.
inline std::uint32_t scalePixel(std::uint32_t px, std::uint32_t m)
{
    return scale(px & 0x00ff00ffu, m) | (scale((px >> 8) & 0x00ff00ffu, m) << 8);
}

#if defined(__SSE2__)
// Eight 16-bit lanes holding 8-bit values, each by its own 8-bit m; the
// same rounding as `scale`.
inline __m128i scale(__m128i x, __m128i m)
{
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, m), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Each pixel's alpha copied into its four lanes (two pixels widened to 16 bits).
inline __m128i alphas(__m128i widened)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(widened, 0xff), 0xff);
}
#endif

} // namespace tvx::lanes
