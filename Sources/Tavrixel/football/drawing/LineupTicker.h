#pragma once

namespace tvx {

// Where the line-up ticker's first drawn cycle starts, in output pixels:
// `offset` pixels scrolled since the text entered at `areaRight`, brought
// right by whole cycles until the cycle ends at or past `areaLeft`. Taken by
// a modulo, so hours on air cost no more and drift no further than a fresh
// start at the same phase.
double tickerCycleStart(double areaLeft, double areaRight, double cycle, double offset);

} // namespace tvx
