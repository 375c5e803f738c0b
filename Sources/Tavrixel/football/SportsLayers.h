#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tvx {

struct DrawContext;
struct GraphicsState;
struct Match;
enum class Side;
struct Official;

// The football layers of the draw pass; each draws nothing while its fade is
// at or below the shown threshold.
void drawScorebug(DrawContext &dc, const GraphicsState &state);
void drawSportsTicker(DrawContext &dc, const GraphicsState &state);
void drawSportsBanner(DrawContext &dc, const GraphicsState &state);
void drawGoalAnimation(DrawContext &dc, const GraphicsState &state);

// Full-screen panels, designed centred on the full frame; the draw pass has
// already moved and scaled the painter to the panel's placement. `entrance`
// is seconds since 75 % of the fade-in divided by 1.1, or -1 on the way out.
void drawIntro(DrawContext &dc, const Match &match, double alpha, double entrance);
void drawLineup(DrawContext &dc, const Match &match, Side side, double alpha, double entrance);
void drawList(DrawContext &dc, const Match &match, const QString &title, const std::vector<Official> &rows,
              double alpha, double entrance);
void drawSummary(DrawContext &dc, const Match &match, double alpha, double entrance);
void drawPenalties(DrawContext &dc, const Match &match, double alpha, double entrance);
void drawStats(DrawContext &dc, const Match &match, double alpha, double entrance);

} // namespace tvx
