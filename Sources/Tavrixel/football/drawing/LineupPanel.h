#pragma once

#include "football/Match.h"

#include <QPointF>

#include <cstdint>
#include <vector>

namespace tvx {

// Where the line-up panel stands its players, in pitch units: u across
// (0 left touch line, 1 right), v along (0 own goal line, 1 far one).
struct LineupSpot {
    Player player;
    bool keeper = false;
    double u = 0;
    double v = 0;
};
std::vector<LineupSpot> lineupSpots(const Team &team);

// A pitch point on the design canvas (before k), with X0 the left edge of
// the 1920-wide design area.
QPointF pitchPoint(double x0, double u, double v);

// How often the pitch picture has been painted (cache misses), process-wide.
std::uint64_t pitchPaintCount();

} // namespace tvx
