#include "core/Fade.h"

#include <algorithm>

namespace tvx {

double Fade::value(double time) const
{
    // Written as "not greater than" so that a NaN length also means "at once".
    if (!(duration > 0))
        return to;
    const double p = (time - start) / duration;
    double eased = 0;
    if (p > 0) {
        const double q = std::min(p, 1.0);
        eased = q < 0.5 ? 2 * q * q : 1 - (2 - 2 * q) * (2 - 2 * q) / 2;
    }
    return from + (to - from) * eased;
}

void Fade::go(double target, double time, double length)
{
    from = value(time);
    to = target;
    start = time;
    duration = length > 0 ? length : 0;
}

} // namespace tvx
