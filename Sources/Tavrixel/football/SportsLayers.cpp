#include "football/SportsLayers.h"

#include "football/SportsState.h"

// The football layers are drawn by the football graphics; until they are
// built these keep the draw pass whole and draw nothing.
namespace tvx {

void drawScorebug(DrawContext &, const GraphicsState &) {}
void drawSportsTicker(DrawContext &, const GraphicsState &) {}
void drawSportsBanner(DrawContext &, const GraphicsState &) {}
void drawGoalAnimation(DrawContext &, const GraphicsState &) {}
void drawIntro(DrawContext &, const Match &, double, double) {}
void drawLineup(DrawContext &, const Match &, Side, double, double) {}
void drawList(DrawContext &, const Match &, const QString &, const std::vector<Official> &, double, double) {}
void drawSummary(DrawContext &, const Match &, double, double) {}
void drawPenalties(DrawContext &, const Match &, double, double) {}
void drawStats(DrawContext &, const Match &, double, double) {}

} // namespace tvx
