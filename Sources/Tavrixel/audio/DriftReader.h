#pragma once

#include <algorithm>
#include <cmath>

namespace tvx {

// Reads a queue a hair faster or slower than it plays, to follow the drift
// between two clocks: `ratio` queue samples per sample played, each sample
// on a line between its two neighbours, and the place between samples
// carried from one block to the next, so the pitch moves by exactly the
// ratio. Kept within kMostDrift of 1 it cannot be heard, even with the mixer
// and the headphones both steering (2 % took a third of a semitone), and it
// still covers a sound card's crystal several times over. What a late thread
// leaves behind is no drift: it is cut or waited for instead.
class DriftReader {
public:
    static constexpr double kMostDrift = 0.0005;

    // The ratio for a queue `over` samples above the level it should hold
    // (below when negative): the whole kMostDrift from `full` samples off.
    static double ratioFor(double over, double full)
    {
        return 1 + std::clamp(over / full, -1.0, 1.0) * kMostDrift;
    }

    // The queue samples `n` samples played at `ratio` reach into.
    int needed(int n, double ratio) const
    {
        return n < 1 ? 0 : int(std::floor(place_ + double(n - 1) * ratio)) + 1;
    }

    // Whether the queue plays its samples as they are: read() would copy them.
    bool plain(double ratio) const { return ratio == 1 && place_ == 0; }

    // `n` samples out of `src` (`avail` of them, at least needed(n, ratio)) into `out`.
    void read(const float *src, int avail, int n, double ratio, float *out) const
    {
        for (int i = 0; i < n; ++i) {
            const double at = place_ + double(i) * ratio;
            const int i0 = int(at);
            const int i1 = std::min(i0 + 1, avail - 1);
            out[i] = src[i0] + (src[i1] - src[i0]) * float(at - i0);
        }
    }

    // Moves past `n` samples played at `ratio`; the whole queue samples used
    // up, to drop. Back at 1, the place returns to a whole sample (a jump of
    // half a sample at most), so a steady queue plays its samples as they are.
    int advance(int n, double ratio)
    {
        const double end = place_ + double(n) * ratio;
        if (ratio == 1) {
            place_ = 0;
            return int(std::lround(end));
        }
        const int whole = int(std::floor(end));
        place_ = end - whole;
        return whole;
    }

    void reset() { place_ = 0; }

private:
    double place_ = 0;  // between the queue's first sample and its second
};

} // namespace tvx
