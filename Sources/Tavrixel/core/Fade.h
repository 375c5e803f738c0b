#pragma once

namespace tvx {

// An animated layer value on the media clock: 0 is out, 1 is fully in. All
// zero is a layer that is out and idle. Not persisted.
struct Fade {
    double from = 0;
    double to = 0;
    double start = 0;     // media-clock seconds
    double duration = 0;  // 0: the value is `to` at once

    // A layer is drawn only while its value is above this.
    static constexpr double shownThreshold = 0.001;

    // Quadratic ease-in-out from `from` to `to`; pure.
    double value(double time) const;
    bool shown(double time) const { return value(time) > shownThreshold; }

    // Restarts from the value at `time` towards `target`, so a reversal in
    // mid-animation continues without a jump; a length not above 0 means at once.
    void go(double target, double time, double length);
};

} // namespace tvx
