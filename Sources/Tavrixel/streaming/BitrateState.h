#pragma once

#include "core/StreamSettings.h"

#include <optional>

// The adaptive bitrate of one picture format: drops fast and deep when the
// send buffers fill, rises slowly when they stay empty, keeps below the rate
// at which trouble began for a while, and lets the operator ask for more.
namespace tvx {

struct BitrateState {
    int target = 0;         // kbps configured; 0: inactive
    int current = 0;        // kbps the encoder runs at
    double lastDrop = 0;    // media clock of the last drop; 0: none
    std::optional<double> calmSince;
    int congested = 0;      // ticks in a row with a fill above 0.2
    int ceiling = 0;        // kbps at the last drop
    double ceilingUntil = 0; // 0 lifts the ceiling
    bool manualUp = false;
    double fillAtDrop = 0;
    double lastFill = 0;

    static BitrateState fresh(int kbps)
    {
        BitrateState s;
        s.target = s.current = kbps;
        return s;
    }

    // One decision; returns the rate the encoder should run at. Updates the
    // bookkeeping but not `current`.
    static int step(BitrateState &state, double fill, bool canRise, BitrateMode mode, double now);

    bool operator==(const BitrateState &) const = default;
};

} // namespace tvx
