/*
 * Blurs pictures in place with three box averages over rows and then columns. The public calls
 * skip tiny sigmas, convert to their working format, and hand pixels, stride and box routine to
 * threePasses(). That takes the widths from boxesForGauss() and passes one scratch buffer from
 * line to line, so each average reads the unblurred line while results overwrite it. Beyond the
 * border counts as zero, so edges fade outwards.
 */
#include "graphics/Blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tvx {

namespace {

// Box sizes whose three passes approximate a Gaussian of `sigma`.
void boxesForGauss(double sigma, int sizes[3])
{
    // Widths stay odd so each box has a centre pixel. For sigma 2, ideal is 4.12, wl drops from 4
    // to 3, wu is 5, mIdeal is 1.5 and m is 2: boxes of 3, 3 and 5, radii 1, 1 and 2.
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const double mIdeal = (12 * sigma * sigma - 3 * wl * wl - 12 * wl - 9) / (-4 * wl - 4);
    const int m = int(std::round(mIdeal));
    for (int i = 0; i < 3; ++i)
        sizes[i] = std::max(1, i < m ? wl : wu);
}

// One box pass along a line of `n` pixels `step` words apart, 4 channels.
void boxLine(quint32 *line, int n, int step, int radius, std::vector<quint32> &scratch)
{
    if (radius < 1 || n < 2)
        return;
    scratch.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        scratch[size_t(i)] = line[size_t(i) * size_t(step)];
    const int window = 2 * radius + 1;
    quint32 sum[4] = {0, 0, 0, 0};
    auto add = [&](int i, int sign) {
        if (i < 0 || i >= n)
            return;
        const quint32 p = scratch[size_t(i)];
        // A sign of -1 becomes the largest quint32, and unsigned wraparound makes the product a
        // subtraction. Sums never end below zero, since only values added earlier are taken out.
        for (int c = 0; c < 4; ++c)
            sum[c] += quint32(sign) * ((p >> (8 * c)) & 0xff);
    };
    for (int i = -radius; i <= radius; ++i)
        add(i, 1);
    for (int i = 0; i < n; ++i) {
        quint32 out = 0;
        // Half the window is added to round to nearest. All channels share the divisor, so a
        // colour not above its alpha stays so, as premultiplied pixels require.
        for (int c = 0; c < 4; ++c)
            out |= ((sum[c] + quint32(window / 2)) / quint32(window)) << (8 * c);
        line[size_t(i) * size_t(step)] = out;
        add(i + radius + 1, 1);
        add(i - radius, -1);
    }
}

// One box pass along a line of `n` bytes `step` apart.
void boxBytes(uchar *line, int n, int step, int radius, std::vector<uchar> &scratch)
{
    if (radius < 1 || n < 2)
        return;
    scratch.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        scratch[size_t(i)] = line[size_t(i) * size_t(step)];
    const int window = 2 * radius + 1;
    int sum = 0;
    // Positions left of the line would add zero, so the first window starts at 0.
    for (int i = 0; i <= std::min(radius, n - 1); ++i)
        sum += scratch[size_t(i)];
    for (int i = 0; i < n; ++i) {
        line[size_t(i) * size_t(step)] = uchar((sum + window / 2) / window);
        if (i + radius + 1 < n)
            sum += scratch[size_t(i + radius + 1)];
        if (i - radius >= 0)
            sum -= scratch[size_t(i - radius)];
    }
}

// Three box passes over rows then columns approximate the Gaussian.
template <typename T>
void threePasses(T *bits, int w, int h, int stride, double sigma,
                 void (*box)(T *, int, int, int, std::vector<T> &))
{
    int sizes[3];
    boxesForGauss(sigma, sizes);
    std::vector<T> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        const int radius = (sizes[pass] - 1) / 2;
        for (int y = 0; y < h; ++y)
            box(bits + size_t(y) * size_t(stride), w, 1, radius, scratch);
        for (int x = 0; x < w; ++x)
            box(bits + x, h, stride, radius, scratch);
    }
}

} // namespace

void blurAlpha(QImage &mask, double sigma)
{
    // Written as a negation so that a NaN sigma also returns here.
    if (mask.isNull() || !(sigma > 0.3))
        return;
    if (mask.format() != QImage::Format_Alpha8)
        mask = mask.convertToFormat(QImage::Format_Alpha8);
    threePasses(mask.bits(), mask.width(), mask.height(), int(mask.bytesPerLine()), sigma, boxBytes);
}

void blurImage(QImage &image, double sigma)
{
    if (image.isNull() || !(sigma > 0.3))
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The stride is counted in pixels here, in bytes for blurAlpha().
    threePasses(reinterpret_cast<quint32 *>(image.bits()), image.width(), image.height(),
                int(image.bytesPerLine() / 4), sigma, boxLine);
}

} // namespace tvx
