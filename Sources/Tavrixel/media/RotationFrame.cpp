/*
 * Derives the shown image, its phase and its dissolve from the clock alone, keeping nothing
 * between calls; startFor is the inverse of at.
 */
#include "media/RotationFrame.h"

#include <algorithm>
#include <cmath>

namespace tvx {

bool RotationFrame::runs(double period)
{
    return std::isfinite(period) && period > 0;
}

RotationFrame RotationFrame::at(size_t count, double period, double start, double time)
{
    RotationFrame r;
    if (count == 0 || !runs(period))
        return r;
    double e = time - start;
    // A time before the start shows the first image from its beginning.
    if (!std::isfinite(e) || e < 0)
        e = 0;
    const double q = std::trunc(e / period);
    r.phase = std::max(e - period * q, 0.0);
    r.current = size_t(std::fmod(q, double(count)));
    r.next = (r.current + 1) % count;
    const double d = std::min(period / 3, 0.7);
    // Three images of 6 s, 17.65 s in: phase 5.65 of the third, mix (5.65 - 5.3) / 0.7 = 0.5
    // towards the first.
    if (count > 1 && r.phase > period - d)
        r.mix = std::clamp((r.phase - (period - d)) / d, 0.0, 1.0);
    return r;
}

double RotationFrame::startFor(size_t index, double phase, double period, double now)
{
    return now - (double(index) * period + phase);
}

} // namespace tvx
