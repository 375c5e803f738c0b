/*
 * Converts sample rates by drawing a straight line between neighbouring input samples, treating
 * each call as a separate block.
 */
#include "devices/AudioResample.h"

#include <algorithm>
#include <cmath>

namespace tvx::AudioResample {

std::vector<float> linear(const float *samples, int n, double from, double to)
{
    // Written as `!(x > 0)` so that a NaN rate is refused too.
    if (n < 2 || !(from > 0) || !(to > 0))
        return std::vector<float>(samples, samples + std::max(n, 0));
    const double length = std::round(to * n / from);
    const int out = int(std::max(1.0, length));
    const double step = from / to;
    std::vector<float> result(out);
    for (int i = 0; i < out; ++i) {
        const double p = step * i;
        // Capped so `k + 1` stays inside the input. Doubling two samples gives four outputs; the
        // last has `p` 1.5, `k` 0 and `f` 1.5.
        const int k = std::min(n - 2, int(p));
        const float f = float(p - k);
        result[i] = (1.0f - f) * samples[k] + samples[k + 1] * f;
    }
    return result;
}

std::vector<float> linear(const std::vector<float> &samples, double from, double to)
{
    return linear(samples.data(), int(samples.size()), from, to);
}

} // namespace tvx::AudioResample
