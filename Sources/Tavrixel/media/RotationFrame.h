#pragma once

#include <cstddef>

namespace tvx {

// Images shown one after the other, each for a period, dissolving into the
// next over the last min(period / 3, 0.7) s of its own; the last dissolves
// into the first. A period that is no positive number shows the first image
// alone, so a hand-edited state never divides by zero.
struct RotationFrame {
    size_t current = 0;
    size_t next = 0;
    double mix = 0;     // share of `next`, 0 to 1; 0 for a single image
    double phase = 0;   // seconds into the current image's period

    static RotationFrame at(size_t count, double period, double start, double time);
    // The period is a positive number.
    static bool runs(double period);
    // The start time at which image `index` is `phase` seconds into its period at `now`.
    static double startFor(size_t index, double phase, double period, double now);
};

} // namespace tvx
