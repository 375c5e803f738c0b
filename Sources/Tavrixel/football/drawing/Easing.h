#pragma once

#include <algorithm>

// The curves every football graphic shapes its entries with.
namespace tvx::easing {

inline double clamp01(double p)
{
    return p > 0 ? std::min(p, 1.0) : 0.0;  // NaN counts as not started
}

inline double outCubic(double p)
{
    const double q = 1 - clamp01(p);
    return 1 - q * q * q;
}

// Overshoots to about 1.1 before settling at 1.
inline double outBack(double p)
{
    const double q = clamp01(p) - 1;
    return 1 + 2.70158 * q * q * q + 1.70158 * q * q;
}

// Progress of an element inside its window [start, start + length] of `v`.
inline double window(double v, double start, double length)
{
    return clamp01((v - start) / length);
}

} // namespace tvx::easing
