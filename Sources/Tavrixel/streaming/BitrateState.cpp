/*
 * Makes one rate decision per tick, trying a drop first, then a pending manual rise, then an
 * automatic one. Each branch updates the timers and levels that later ticks compare against. The
 * caller must store the result in `current`, or the next tick starts from the old rate.
 */
#include "streaming/BitrateState.h"

#include <algorithm>

namespace tvx {

int BitrateState::step(BitrateState &s, double fill, bool canRise, BitrateMode mode, double now)
{
    if (s.target < 1)
        return s.current;
    if (mode == BitrateMode::fixed)
        return s.target;
    s.congested = fill > 0.2 ? s.congested + 1 : 0;
    const int floor = s.target > 3999 ? s.target / 4 : 1000;
    const double previous = s.lastFill;
    s.lastFill = fill;

    const bool pressed = fill > 0.4 || s.congested >= 2;
    const bool spaced = now - s.lastDrop > 3.0;
    const bool recent = s.lastDrop > 0 && now - s.lastDrop < 8.0;
    // Soon after a drop, only a fill more than 0.05 above the one at that drop allows another:
    // after 0.45, a fill of 0.48 does not cut again.
    const bool stillFilling = !recent || fill > s.fillAtDrop + 0.05;
    const bool notDraining = fill >= previous - 0.003 || fill > 0.9;
    if (pressed && spaced && stillFilling && notDraining && s.current > floor) {
        s.ceiling = s.current;
        s.ceilingUntil = now + 300;
        s.fillAtDrop = fill;
        s.lastDrop = now;
        s.calmSince.reset();
        s.manualUp = false;
        return std::max(s.current * 7 / 10, floor);
    }
    if (s.manualUp) {
        s.manualUp = false;
        s.calmSince = now;
        const int step = s.target > 999 ? s.target / 4 : 250;
        return std::min(s.current + step, s.target);
    }
    if (mode == BitrateMode::automatic && fill < 0.08 && canRise) {
        if (!s.calmSince)
            s.calmSince = now;
        int cap = s.target;
        double need = 15;
        if (now < s.ceilingUntil) {
            // With a target of 6000, a drop from 6000 to 4200 gives a cap of 5100; 4200 is not
            // below 80% of that (4080), so the rise waits 30, not 15.
            cap = std::min(s.ceiling * 85 / 100, s.target);
            need = s.current < cap * 8 / 10 ? 15 : 30;
        }
        if (now - *s.calmSince >= need && s.current < cap) {
            s.calmSince = now;
            return std::min(s.current + std::max(250, s.target * 15 / 100), cap);
        }
        return s.current;
    }
    if (fill >= 0.08)
        s.calmSince.reset();
    return s.current;
}

} // namespace tvx
