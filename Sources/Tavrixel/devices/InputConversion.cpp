#include "devices/InputConversion.h"

#include <array>
#include <cstdint>

namespace tvx::conversion {

namespace {

// BT.709 video range in 16.16 fixed point, one table per term, so a pixel
// costs three additions and three clamps.
struct Tables {
    std::array<std::int32_t, 256> y{}, rV{}, gU{}, gV{}, bU{};
    Tables()
    {
        constexpr double kY = 255.0 / 219.0, kC = 255.0 / 224.0;
        constexpr double kr = 0.2126, kb = 0.0722, kg = 1.0 - kr - kb;
        const auto fixed = [](double v) { return std::int32_t(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); };
        for (int i = 0; i < 256; ++i) {
            const double c = (i - 128) * kC;
            y[i] = fixed((i - 16) * kY) + 32768; // rounding folded into luma
            rV[i] = fixed(2.0 * (1.0 - kr) * c);
            bU[i] = fixed(2.0 * (1.0 - kb) * c);
            gU[i] = fixed(-2.0 * (1.0 - kb) * kb / kg * c);
            gV[i] = fixed(-2.0 * (1.0 - kr) * kr / kg * c);
        }
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

inline uchar clamp8(std::int32_t v)
{
    v >>= 16;
    return uchar(v < 0 ? 0 : v > 255 ? 255 : v);
}

} // namespace

void uyvyToBgraRows(const uchar *src, int srcStride, uchar *dst, int dstStride, int width, int firstRow,
                    int endRow)
{
    const Tables &t = tables();
    for (int row = firstRow; row < endRow; ++row) {
        const uchar *s = src + qsizetype(row) * srcStride;
        uchar *d = dst + qsizetype(row) * dstStride;
        for (int x = 0; x < width; x += 2, s += 4) {
            const std::int32_t r = t.rV[s[2]], g = t.gU[s[0]] + t.gV[s[2]], b = t.bU[s[0]];
            const std::int32_t y0 = t.y[s[1]];
            d[0] = clamp8(y0 + b);
            d[1] = clamp8(y0 + g);
            d[2] = clamp8(y0 + r);
            d[3] = 255;
            d += 4;
            if (x + 1 < width) {
                const std::int32_t y1 = t.y[s[3]];
                d[0] = clamp8(y1 + b);
                d[1] = clamp8(y1 + g);
                d[2] = clamp8(y1 + r);
                d[3] = 255;
                d += 4;
            }
        }
    }
}

void uyvyToBgra(const uchar *src, int srcStride, uchar *dst, int dstStride, int width, int height)
{
    uyvyToBgraRows(src, srcStride, dst, dstStride, width, 0, height);
}

} // namespace tvx::conversion
