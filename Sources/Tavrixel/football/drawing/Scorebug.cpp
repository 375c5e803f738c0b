/*
 * Draws the score card in the safe area's corner, with its clock and stoppage boxes, for the
 * current time. The scorebug's fade value is turned into a set of overlapping entry phases, and
 * one unit `u`, worked out from the theme's scale and the room available, sizes everything. The
 * glass and colour strips are painted first under a widening clip, then both sides, the sheen and
 * the clock. The goal animation comes last, because it covers half of the card. The helpers add
 * their alpha to the painter's current opacity, so the fade for a full-screen panel applies to
 * them all.
 */
#include "football/drawing/SportsLayers.h"

#include "football/SportsState.h"
#include "football/drawing/Crest.h"
#include "football/drawing/Easing.h"
#include "football/drawing/FootballPaint.h"
#include "football/drawing/ScorebugGoal.h"
#include "football/drawing/TextBoxes.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/SafeArea.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

// The permanent score display in the top-left corner.
namespace tvx {

namespace {

// Entry progress of each group of parts, computed once per frame by phases() and handed to the
// helpers, so that they stay in step.
struct Phases {
    double alpha;   // card alpha
    double reveal;  // visible share of the card's width
    double pop;     // crests
    double e2;      // names, marks, scores
    double e3;      // clock and stoppage boxes
    double pop2;    // stoppage box scale
};

Phases phases(double v)
{
    using namespace easing;
    // The values are in the order of the struct's fields. The alpha is full at v = 1/3, the card
    // is open at 0.45, crests run from 0.3 to 0.65, names and scores from 0.4 to 0.8, the clock
    // from 0.55 and the stoppage box from 0.7, both to 1.
    return {std::min(1.0, 3 * v),      outCubic(v / 0.45),          outBack((v - 0.3) / 0.35),
            outCubic((v - 0.4) / 0.4), outCubic((v - 0.55) / 0.45), outBack((v - 0.7) / 0.3)};
}

void scaleAbout(QPainter &p, QPointF centre, double s)
{
    // QPainter applies the last call first: the centre goes to the origin, is scaled there and
    // goes back. The transform stays on the painter, so callers wrap this in save and restore.
    p.translate(centre);
    p.scale(s, s);
    p.translate(-centre);
}

QPainterPath roundedPath(const QRectF &rect, double radius)
{
    QPainterPath path;
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, r, r);
    return path;
}

// The flash of a side's score box: 1 at the change, 0 after 1.2 s.
double scoreFlash(double time, double at)
{
    // Falls in a straight line, so it is 0.5 at 0.6 s. A change time still in the future gives 0.
    return time >= at ? std::max(0.0, 1 - (time - at) / 1.2) : 0;
}

// Where a side's parts stand, in card units from the card's left edge. The two sets used mirror
// each other on the 410-unit card: the 42-unit crest stands at 9 for home and at 410 - 9 - 42 =
// 359 for away.
struct SideLayout {
    Side side;
    double crestX;
    double nameCentreX;
    double scoreX;
};

void drawSide(DrawContext &dc, const SportsState &sports, const QRectF &card, double u, const Phases &ph,
              const SideLayout &at)
{
    const Match &match = *sports.match;
    const SportsTheme &theme = match.theme;
    const Team &team = match.team(at.side);
    QPainter &p = dc.painter;
    const double x0 = card.left();
    const double y0 = card.top();

    // The crest is opaque once its pop reaches a half, while its size still grows from 0.3; min()
    // keeps the alpha in range when the pop overshoots 1.
    const double crestAlpha = ph.alpha * std::min(1.0, 2 * ph.pop);
    const double crestScale = 0.3 + 0.7 * ph.pop;
    if (crestAlpha > 0.001 && crestScale > 0.001) {
        const QRectF crest(x0 + at.crestX * u, y0 + 9 * u, 42 * u, 42 * u);
        p.save();
        scaleAbout(p, crest.center(), crestScale);
        drawCrest(dc, team, crest, u, crestAlpha);
        p.restore();
    }

    p.save();
    p.setOpacity(p.opacity() * ph.alpha * ph.e2);
    // Name and score start 8 units low and rise into place as they fade in.
    const double drop = 8 * u * (1 - ph.e2);
    const double nameX = x0 + at.nameCentreX * u;
    drawLine(dc, shownLine(team.short_).toUpper(), theme.boldFont, 32 * u, theme.textColor, nameX,
             card.center().y() + drop, TextAlign::center, 80 * u, false, 16 * u);

    // The marks stand in the strip above the name, clear of the accent of
    // a capital like Á or Ê.
    const qint64 reds = std::min<qint64>(match.redCards(at.side), 3);
    // Marks are 7 units wide on a 10-unit pitch, starting 5 units left of the name's centre per
    // mark. Two marks start at -10 and 0; a fourth card adds none.
    for (qint64 i = 0; i < reds; ++i)
        Renderer::fill(p, QRectF(nameX - 5 * u * reds + 10 * u * i, y0 + 2 * u, 7 * u, 7 * u),
                       RGBA{0.95, 0.12, 0.12, 1}, 1.5 * u);

    const double f = scoreFlash(dc.time, at.side == Side::home ? sports.homeScoreAt : sports.awayScoreAt);
    const QRectF box(x0 + at.scoreX * u, y0 + 8 * u, 50 * u, 44 * u);
    const double grow = 1 + 0.22 * f * f;
    // Scales everything drawn until the restore, so the name and marks have to be drawn before it.
    // Squaring f makes the growth die away quickly: 1.22 at the change, 1.055 at 0.6 s.
    scaleAbout(p, box.center(), grow);
    // The accent colour holds for the first 0.6 s of the flash, then the box returns to its own
    // colour.
    const RGBA boxColor = f > 0.5 ? theme.accentColor : theme.scoreBoxColor;
    auto fillBox = [&](QPainter &q) { Renderer::fill(q, box, boxColor, 8 * u); };
    if (f > 0)
        drawWithShadow(p, box, Shadow{0, 0, 26 * u * f, theme.accentColor}, fillBox);
    else
        fillBox(p);
    drawLine(dc, QString::number(match.score(at.side)), theme.boldFont, 40 * u, theme.scoreTextColor,
             box.center().x(), box.center().y() + drop, TextAlign::center);
    p.restore();
}

void drawStrips(DrawContext &dc, const Match &match, const QRectF &card, double u, double half, double alpha)
{
    QPainter &p = dc.painter;
    p.save();
    // Uses the same corner radius as the card's glass, so the strips follow its rounded bottom
    // corners.
    p.setClipPath(roundedPath(card, 0.32 * card.height()), Qt::IntersectClip);
    p.setOpacity(p.opacity() * alpha);
    const double y = card.bottom() - 5 * u;
    Renderer::fill(p, QRectF(card.left(), y, half, 5 * u), match.home.primary);
    // The 24-unit chip ends at 201, the inner end of the home half; the away chip starts at the
    // away half's inner end, 209.
    Renderer::fill(p, QRectF(card.left() + 177 * u, y, 24 * u, 5 * u), match.home.tertiary);
    Renderer::fill(p, QRectF(card.right() - half, y, half, 5 * u), match.away.primary);
    Renderer::fill(p, QRectF(card.right() - half, y, 24 * u, 5 * u), match.away.tertiary);
    p.restore();
}

void drawSheen(DrawContext &dc, const Fade &fade, const QRectF &card, double alpha)
{
    // The sheen belongs to the entry; a fade that heads for less than 1 gets none.
    if (fade.to < 1)
        return;
    // Starts after 60% of the fade and lasts 0.9 s. With a fade of 0.5 s it runs from 0.3 s to 1.2
    // s.
    const double p = (dc.time - fade.start - 0.6 * fade.duration) / 0.9;
    if (!(p > 0 && p < 1) || !(alpha > 0.001))
        return;
    const double w = std::max(1.6 * card.height(), 80.0);
    // The band's centre travels from one band width before the card to one behind it, so it is
    // wholly outside at both ends and doesn't pop in or out.
    const double cx = card.left() - w + (card.width() + 2 * w) * p;
    QLinearGradient light(cx - w / 2, card.top(), cx + w / 2, card.bottom());
    light.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0));
    light.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0.32f));
    light.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    QPainter &painter = dc.painter;
    painter.save();
    painter.setOpacity(painter.opacity() * alpha);
    painter.setClipPath(roundedPath(card, 0.32 * card.height()), Qt::IntersectClip);
    painter.fillRect(QRectF(cx - w / 2, card.top(), w, card.height()), light);
    painter.restore();
}

struct ClockTexts {
    QString main;
    QString label;
};

// Only the playing periods have a running clock and a label. The others put one word in `main` and
// leave `label` empty, which makes the label's width 0.
ClockTexts clockTexts(const Match &match, const QDateTime &wall)
{
    switch (match.period) {
    case MatchPeriod::preGame: return {QStringLiteral("PRÉ-JOGO"), {}};
    case MatchPeriod::first: return {match.clockText(wall), QStringLiteral("1T")};
    case MatchPeriod::halftime: return {QStringLiteral("INTERVALO"), {}};
    case MatchPeriod::second: return {match.clockText(wall), QStringLiteral("2T")};
    case MatchPeriod::extra1: return {match.clockText(wall), QStringLiteral("1P")};
    case MatchPeriod::extra2: return {match.clockText(wall), QStringLiteral("2P")};
    case MatchPeriod::penalties: return {QStringLiteral("PÊNALTIS"), {}};
    case MatchPeriod::fullTime: return {QStringLiteral("FIM"), {}};
    }
    return {};
}

double clockLabelWidth(DrawContext &dc, const Match &match, const ClockTexts &texts, double u)
{
    return texts.label.isEmpty() ? 0 : textWidth(dc.renderer, texts.label, match.theme.boldFont, 24 * u) + 12 * u;
}

double clockBoxWidth(DrawContext &dc, const Match &match, const ClockTexts &texts, double u)
{
    const double mainW = textWidth(dc.renderer, texts.main, match.theme.boldFont, 32 * u);
    // The 40 units are 20 of padding on each side. The minimum of 130 keeps short texts from
    // making a narrow box.
    return std::max(130 * u, mainW + clockLabelWidth(dc, match, texts, u) + 40 * u);
}

// The card's unit, made smaller when the card with its clock and stoppage
// boxes would pass the right edge of the safe area, but never so small that
// its smallest line (the period, 24 units) passes under the picture's floor.
double scorebugUnit(DrawContext &dc, const Match &match, const QRectF &safe)
{
    const double u = dc.k * match.theme.scorebugScale;
    // Card, gap, clock box, gap and stoppage box. The stoppage box is counted even when it isn't
    // shown, so the card doesn't change size when it appears. With u = 1 and a 130-unit clock the
    // reach is 614; a safe width of 500 then gives u = 0.81.
    const double reach = (410 + 10 + 6 + 58) * u + clockBoxWidth(dc, match, clockTexts(match, dc.wallTime), u);
    return std::max(reach > safe.width() && safe.width() > 0 ? u * safe.width() / reach : u, pictureFloor(dc) / 24);
}

void drawClockBoxes(DrawContext &dc, const Match &match, const QRectF &card, double u, const Phases &ph)
{
    const SportsTheme &theme = match.theme;
    const ClockTexts texts = clockTexts(match, dc.wallTime);
    const double labelW = clockLabelWidth(dc, match, texts, u);
    const double boxW = clockBoxWidth(dc, match, texts, u);
    const double boxH = 0.78 * card.height();
    // The box starts 0.6 of its width further left, over the card's end, and slides right as it
    // fades in.
    const QRectF box(card.right() + 10 * u - 0.6 * boxW * (1 - ph.e3), card.center().y() - boxH / 2, boxW, boxH);
    const double alpha = ph.alpha * ph.e3;
    // The glass takes the alpha as an argument, so it is drawn before the painter's opacity is
    // lowered for the texts.
    dc.renderer.glass(dc.painter, box, 0.32 * boxH, theme.clockColor, u, alpha, true);

    QPainter &p = dc.painter;
    p.save();
    p.setOpacity(p.opacity() * alpha);
    const double textX = box.left() + 20 * u;
    drawLine(dc, texts.label, theme.boldFont, 24 * u, theme.accentColor, textX, box.center().y());
    drawLine(dc, texts.main, theme.boldFont, 32 * u, theme.textColor, textX + labelW, box.center().y(),
             TextAlign::left, box.right() - (textX + labelW) - 14 * u);
    p.restore();

    // Added time shows only while a period is being played and from one minute up.
    if (!isPlaying(match.period) || match.stoppage < 1 || !(ph.pop2 > 0.001))
        return;
    const QRectF stop(box.right() + 6 * u, box.top(), 58 * u, boxH);
    p.save();
    scaleAbout(p, stop.center(), ph.pop2);
    p.setOpacity(p.opacity() * alpha);
    Renderer::fill(p, stop, theme.accentColor, 0.32 * boxH);
    drawLine(dc, '+' + QString::number(match.stoppage), theme.boldFont, 30 * u, textColorOn(theme.accentColor),
             stop.center().x(), stop.center().y(), TextAlign::center);
    p.restore();
}

} // namespace

void drawScorebug(DrawContext &dc, const GraphicsState &state)
{
    const SportsState &sports = state.part<SportsState>();
    const double v = sports.scorebug.value(dc.time);
    // A full-screen panel covers the corner, so the scorebug makes way for it.
    const double shown = 1 - std::clamp(sports.panel.value(dc.time), 0.0, 1.0);
    // Written as negated comparisons so that a NaN also draws nothing.
    if (!(v > Fade::shownThreshold) || !(shown > Fade::shownThreshold))
        return;
    const Match &match = *sports.match;
    const Phases ph = phases(v);
    // In the safe area's top-left corner: below a crawl at the top.
    const QRectF safe = safeArea(state, dc.width, dc.height, dc.time);
    const double u = scorebugUnit(dc, match, safe);
    const QRectF card(safe.left(), safe.top(), 410 * u, 60 * u);
    const double half = 201 * u;
    QPainter &p = dc.painter;
    p.save();
    keepOffCrawl(dc, true);
    p.setOpacity(p.opacity() * shown);

    const double visible = card.width() * ph.reveal;
    const double mid = card.center().x();
    p.save();
    // Two nested clips open from the card's middle. The inner one cuts glass and strips at the
    // revealed width; the outer one leaves 60 units more on each side for the crests and the score
    // flash's glow.
    p.setClipRect(QRectF(mid - visible / 2 - 60 * u, 0, visible + 120 * u, dc.height), Qt::IntersectClip);
    p.save();
    p.setClipRect(QRectF(mid - visible / 2, 0, visible, dc.height), Qt::IntersectClip);
    dc.renderer.glass(p, card, 0.32 * card.height(), match.theme.panelColor, u, ph.alpha, true);
    drawStrips(dc, match, card, u, half, ph.alpha);
    p.restore();
    drawSide(dc, sports, card, u, ph, {Side::home, 9, 106, 151});
    drawSide(dc, sports, card, u, ph, {Side::away, 359, 304, 209});
    p.restore();

    // Drawn after the reveal clip is gone: the clock box starts 10 units right of the card and is
    // at least 130 wide, so that clip would cut it.
    drawSheen(dc, sports.scorebug, card, ph.alpha);
    drawClockBoxes(dc, match, card, u, ph);
    drawScorebugGoal(dc, card, half, card.height(), u, match, state, ph.alpha);
    p.restore();
}

} // namespace tvx
