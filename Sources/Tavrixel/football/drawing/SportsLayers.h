#pragma once

#include "graphics/renderer/GraphicsLayer.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tvx {

struct DrawContext;
struct GraphicsState;
struct Match;
enum class Side;
struct Official;
struct MatchEvent;
enum class SportsPanel;

// The football layers of the draw pass, with their orders (the panels drawn
// at their placement among them); each draws nothing while its fade is at or
// below the shown threshold.
GraphicsLayers footballLayers();
void drawScorebug(DrawContext &dc, const GraphicsState &state);
void drawSportsTicker(DrawContext &dc, const GraphicsState &state);
void drawSportsBanner(DrawContext &dc, const GraphicsState &state);
void drawGoalAnimation(DrawContext &dc, const GraphicsState &state);

// Full-screen panels, designed centred on the full frame; the draw pass has
// already moved and scaled the painter to the panel's placement and leaves
// the alpha to them. `stagger` is seconds since 75 % of the fade-in divided
// by 1.1, or -1 on the way out; the line-up plays by its alpha alone.
void drawIntro(DrawContext &dc, const Match &match, double alpha, double stagger);
void drawLineup(DrawContext &dc, const Match &match, Side side, double alpha);
void drawList(DrawContext &dc, const Match &match, double alpha, double stagger, const QString &title,
              const std::vector<Official> &rows);
void drawSummary(DrawContext &dc, const Match &match, double alpha, double stagger);
void drawPenalties(DrawContext &dc, const Match &match, double alpha, double stagger);
void drawStats(DrawContext &dc, const Match &match, double alpha, double stagger);
// The panel of that kind under the placement the match's theme gives it; the
// one place that knows which drawing each kind of panel has.
void drawPlacedPanel(DrawContext &dc, const Match &match, SportsPanel panel, double alpha, double stagger);

// A scorer's line of the summary: the ball, the name, the minute and a mark
// for a penalty or an own goal.
QString goalLabel(const MatchEvent &event);

} // namespace tvx
