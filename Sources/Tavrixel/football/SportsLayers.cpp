#include "football/SportsLayers.h"

#include "football/SportsState.h"

// The full-screen panels are drawn by the football graphics; until they
// are built these keep the draw pass whole and draw nothing. The other
// layers live in their own files (Scorebug, EventBanner, LineupTicker,
// GoalAnimation).
namespace tvx {

void drawIntro(DrawContext &, const Match &, double, double) {}
void drawLineup(DrawContext &, const Match &, Side, double, double) {}
void drawList(DrawContext &, const Match &, const QString &, const std::vector<Official> &, double, double) {}
void drawSummary(DrawContext &, const Match &, double, double) {}
void drawPenalties(DrawContext &, const Match &, double, double) {}
void drawStats(DrawContext &, const Match &, double, double) {}

} // namespace tvx
