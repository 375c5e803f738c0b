#include "football/drawing/SportsLayers.h"

#include "core/Fade.h"
#include "football/Match.h"
#include "football/SportsState.h"
#include "graphics/Placement.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/GraphicsState.h"

#include <QPainter>

namespace tvx {

namespace {

void drawSportsPanel(DrawContext &dc, const GraphicsState &state)
{
    const SportsState &sports = *state.sports;
    const double a = sports.panel.value(dc.time);
    if (!(a > Fade::shownThreshold))
        return;
    const Placement place = sports.match->theme.placement(placeTarget(sports.panelKind));
    QPainter &p = dc.painter;
    p.translate(dc.width * place.x, dc.height * place.y);
    p.scale(place.scale, place.scale);
    p.translate(-dc.width / 2, -dc.height / 2);
    const Fade &f = sports.panel;
    const double stagger = f.to >= 1 ? (dc.time - f.start - 0.75 * f.duration) / 1.1 : -1;
    const Match &match = *sports.match;
    switch (sports.panelKind) {
    case SportsPanel::intro: drawIntro(dc, match, a, stagger); break;
    case SportsPanel::lineupHome: drawLineup(dc, match, Side::home, a); break;
    case SportsPanel::lineupAway: drawLineup(dc, match, Side::away, a); break;
    case SportsPanel::officials: drawList(dc, match, a, stagger, QStringLiteral("ARBITRAGEM"), match.officials); break;
    case SportsPanel::crew: drawList(dc, match, a, stagger, QStringLiteral("TRANSMISSÃO"), match.crew); break;
    case SportsPanel::summary: drawSummary(dc, match, a, stagger); break;
    case SportsPanel::penalties: drawPenalties(dc, match, a, stagger); break;
    case SportsPanel::stats: drawStats(dc, match, a, stagger); break;
    }
}

} // namespace

GraphicsLayers footballLayers()
{
    return {functionLayer(600, drawScorebug), functionLayer(1400, drawSportsTicker),
            functionLayer(1500, drawSportsBanner), functionLayer(1600, drawSportsPanel),
            functionLayer(1700, drawGoalAnimation)};
}

} // namespace tvx
