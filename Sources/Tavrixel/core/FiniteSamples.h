#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// A NaN or an infinity in a sound file, a driver's buffer or a decoder's
// output would spread through every sum it meets and make the AAC encoder
// refuse the programme: such samples are silence from where sound comes in.
namespace tvx::finitesamples {

inline void zeroNonFinite(float *samples, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(samples[i]))
            samples[i] = 0.0f;
}

inline void zeroNonFinite(std::vector<float> &samples) { zeroNonFinite(samples.data(), samples.size()); }

inline void zeroNonFinite(std::vector<std::vector<float>> &channels)
{
    for (std::vector<float> &channel : channels)
        zeroNonFinite(channel);
}

} // namespace tvx::finitesamples
