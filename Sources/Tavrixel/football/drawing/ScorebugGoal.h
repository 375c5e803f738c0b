#pragma once

#include <QRectF>

namespace tvx {

struct DrawContext;
struct GraphicsState;
struct Match;

// The goal pass inside the scorebug: the scoring side's half is wiped in its
// colour while the goal word crosses it, for 2.6 s after the goal animation
// start. `cap` is the main card, `half` and `h` one half's width and the
// card's height, `u` one scorebug unit, `alpha` the card's alpha. Draws only
// in the scorebug goal style.
void drawScorebugGoal(DrawContext &dc, const QRectF &cap, double half, double h, double u, const Match &match,
                      const GraphicsState &state, double alpha);

} // namespace tvx
