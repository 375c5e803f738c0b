#include "football/SportsLayers.h"

#include "football/SportsState.h"

// The football layers are drawn by the football graphics; until they are
// built these keep the draw pass whole and draw nothing.
namespace tvx {

QString placeTarget(SportsPanel panel)
{
    switch (panel) {
    case SportsPanel::intro: return QStringLiteral("intro");
    case SportsPanel::lineupHome: return QStringLiteral("lineupHome");
    case SportsPanel::lineupAway: return QStringLiteral("lineupAway");
    case SportsPanel::officials: return QStringLiteral("officials");
    case SportsPanel::crew: return QStringLiteral("crew");
    case SportsPanel::summary: return QStringLiteral("summary");
    case SportsPanel::penalties: return QStringLiteral("penalties");
    case SportsPanel::stats: return QStringLiteral("stats");
    }
    return QStringLiteral("intro");
}

void drawScorebug(DrawContext &, const GraphicsState &) {}
void drawSportsTicker(DrawContext &, const GraphicsState &) {}
void drawSportsBanner(DrawContext &, const GraphicsState &) {}
void drawGoalAnimation(DrawContext &, const GraphicsState &) {}
void drawIntro(DrawContext &, const Match &, double, double) {}
void drawLineup(DrawContext &, const Match &, TeamSide, double, double) {}
void drawList(DrawContext &, const Match &, const QString &, const QStringList &, double, double) {}
void drawSummary(DrawContext &, const Match &, double, double) {}
void drawPenalties(DrawContext &, const Match &, double, double) {}
void drawStats(DrawContext &, const Match &, double, double) {}

} // namespace tvx
