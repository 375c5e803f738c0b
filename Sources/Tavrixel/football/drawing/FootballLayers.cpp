/*
 * Lists the football layers and sends a full-screen panel to the function that draws it. On a live
 * frame drawSportsPanel derives the alpha and the stagger from the panel's fade, then hands over
 * to drawPlacedPanel, which sets the theme's placement and picks the drawing. drawPlacedPanel
 * needs no GraphicsState, so a panel can also be drawn outside the layers.
 */
#include "football/drawing/SportsLayers.h"

#include "core/Fade.h"
#include "football/Match.h"
#include "football/SportsState.h"
#include "graphics/Placement.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/SafeArea.h"

#include <QPainter>

namespace tvx {

namespace {

void drawSportsPanel(DrawContext &dc, const GraphicsState &state)
{
    const SportsState &sports = state.part<SportsState>();
    const double a = sports.panel.value(dc.time);
    if (!(a > Fade::shownThreshold))
        return;
    const Fade &f = sports.panel;
    // Reaches 0 at 75% of the fade and 1 after a further 1.1 seconds, and is not capped: start 10
    // and duration 0.8 give 0 at 10.6 and 1 at 11.7. A panel on its way out gets -1.
    const double stagger = f.to >= 1 ? (dc.time - f.start - 0.75 * f.duration) / 1.1 : -1;
    // The areas are set on a copy, so the caller's context keeps its own; both use the same
    // painter.
    DrawContext placed = dc;
    placed.safeArea = safeArea(state, dc.width, dc.height, dc.time);
    placed.clearArea = clearPicture(state, dc.width, dc.height, dc.time);
    drawPlacedPanel(placed, *sports.match, sports.panelKind, a, stagger);
}

} // namespace

GraphicsLayers footballLayers()
{
    return {functionLayer(600, drawScorebug), functionLayer(1400, drawSportsTicker),
            functionLayer(1500, drawSportsBanner), functionLayer(1600, drawSportsPanel),
            functionLayer(1700, drawGoalAnimation)};
}

void drawPlacedPanel(DrawContext &dc, const Match &match, SportsPanel panel, double alpha, double stagger)
{
    const Placement place = match.theme.placement(placeTarget(panel));
    QPainter &p = dc.painter;
    p.save();
    keepOffCrawl(dc, true);
    p.translate(dc.width * place.x, dc.height * place.y);
    p.scale(place.scale, place.scale);
    // Panels draw in whole-frame coordinates. Moving back by half the frame puts the frame's
    // centre on the placement point, so a place of 0.5, 0.5 at scale 1 changes nothing.
    p.translate(-dc.width / 2, -dc.height / 2);
    switch (panel) {
    case SportsPanel::intro: drawIntro(dc, match, alpha, stagger); break;
    case SportsPanel::lineupHome: drawLineup(dc, match, Side::home, alpha); break;
    case SportsPanel::lineupAway: drawLineup(dc, match, Side::away, alpha); break;
    case SportsPanel::officials:
        drawList(dc, match, alpha, stagger, QStringLiteral("ARBITRAGEM"), match.officials);
        break;
    case SportsPanel::crew: drawList(dc, match, alpha, stagger, QStringLiteral("TRANSMISSÃO"), match.crew); break;
    case SportsPanel::summary: drawSummary(dc, match, alpha, stagger); break;
    case SportsPanel::penalties: drawPenalties(dc, match, alpha, stagger); break;
    case SportsPanel::stats: drawStats(dc, match, alpha, stagger); break;
    }
    p.restore();
}

} // namespace tvx
