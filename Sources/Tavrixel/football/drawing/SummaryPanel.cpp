/*
 * Draws the summary panel of a match. drawSummary first counts scorers and looks for a shoot-out,
 * since both decide the frame's height, and then fills the rectangle that glassFrame returns from
 * top to bottom. The parts start at different points of the one alpha. goalsOf hands out pointers
 * into the match's events, so the match must stay unchanged while the panel is drawn.
 */
#include "football/drawing/SportsLayers.h"

#include "football/Match.h"
#include "football/drawing/Crest.h"
#include "football/drawing/Easing.h"
#include "football/drawing/FootballPaint.h"
#include "football/drawing/PanelFrame.h"
#include "football/drawing/TextBoxes.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/TextLines.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

// The state of the match at a glance: title, crests, names, the score, the
// shoot-out result and the scorers of each side in two columns.
namespace tvx {

// A goal of any other kind gets no mark. Name and minute pass through shownLine one by one, before
// the fixed parts are joined on.
QString goalLabel(const MatchEvent &e)
{
    QString label = QStringLiteral("⚽︎  ") + shownLine(e.playerName) + ' ' + shownLine(e.minute);
    if (e.kind == EventKind::ownGoal)
        label += QStringLiteral(" (contra)");
    else if (e.kind == EventKind::penaltyGoal)
        label += QStringLiteral(" (pên.)");
    return label;
}

namespace {

// Keeps the order of the match's events and does not sort by minute. An own goal is listed under
// the side its event carries; nothing is swapped here.
std::vector<const MatchEvent *> goalsOf(const Match &m, Side side)
{
    std::vector<const MatchEvent *> goals;
    for (const MatchEvent &e : m.events)
        if (isGoal(e.kind) && e.side == side)
            goals.push_back(&e);
    return goals;
}

// Each kick is one entry and a miss is false: true, false, true counts 2. No kicks count 0.
qint64 scored(const std::vector<bool> &kicks)
{
    return std::count(kicks.begin(), kicks.end(), true);
}

// `scoreHalf`: half the score's width; a name's box ends a gap before it.
void drawTeamBlock(DrawContext &dc, const Match &m, const QRectF &r, int i, double a, double scoreHalf)
{
    using namespace easing;
    const double k = dc.k;
    const double A = contentAlpha(a);
    const Team &team = i == 0 ? m.home : m.away;
    QPainter &p = dc.painter;
    // The away block mirrors the home one: 220 is the margin of 60 plus the crest's 160.
    const double left = i == 0 ? r.left() + 60 * k : r.right() - 220 * k;
    const QRectF box(left, r.top() + 80 * k, 160 * k, 160 * k);

    drawGlow(dc, box.center(), 144 * k, team.primary, A * window(a, 0.2, 0.4));
    // The home crest pops in from 0.30 to 0.65 of the alpha, the away crest from 0.38 to 0.73,
    // each after its glow has begun.
    const double s = outBack((a - (0.3 + 0.08 * i)) / 0.35);
    if (s > 0.001) {
        p.save();
        scaleAbout(p, box.center(), s);
        drawCrest(dc, team, box, k, A);
        p.restore();
    }
    const double n = A * outCubic((a - 0.45) / 0.35);
    if (n > 0.001) {
        p.save();
        p.setOpacity(p.opacity() * n);
        const double x = i == 0 ? box.right() + 30 * k : box.left() - 30 * k;
        // The name starts 390 units from the panel's middle. With a score half of 100 and the gap
        // of 24, 266 remain; a narrower score gives at most 290.
        const double room = std::min(290 * k, std::abs(r.center().x() - x) - scoreHalf - 24 * k);
        // A width of 0 would mean no limit to drawLine, so the room is kept at 1 or more even if a
        // very wide score uses it up.
        drawLine(dc, shownLine(team.name).toUpper(), m.theme.boldFont, 44 * k, m.theme.textColor, x, box.center().y(),
                 i == 0 ? TextAlign::left : TextAlign::right, std::max(room, 1.0), true, 26 * k);
        p.restore();
    }
}

} // namespace

void drawSummary(DrawContext &dc, const Match &m, double a, double stagger)
{
    using namespace easing;
    const double k = dc.k;
    const SportsTheme &theme = m.theme;
    QPainter &p = dc.painter;
    const double A = contentAlpha(a);
    const auto homeGoals = goalsOf(m, Side::home);
    const auto awayGoals = goalsOf(m, Side::away);
    // Both columns share their rows, so the side with more goals sets the count.
    const int lines = int(std::max(homeGoals.size(), awayGoals.size()));
    // One side's first kick is enough to show the shoot-out line.
    const bool shootOut = !m.homePens.empty() || !m.awayPens.empty();

    // Must agree with the steps of `y` further down: 270 to the first line, 44 for the shoot-out,
    // 24 under the rule, which leaves 40 at the foot. Three scorers at the full pitch of 42 and a
    // shoot-out make 378 + 126 = 504 units.
    const double fixed = 20 + 290 + (shootOut ? 44 : 0) + (lines > 0 ? 24 : 0);
    // A scorer's line, at 30 of the row's 42 units, stays at the picture's floor.
    const ListFit fit = fitList(lines, 42, panelRoom(dc, 1280).height() - fixed, designFloor(dc, 1280) * 42 / 30);
    const double height = fixed + (lines > 0 ? fit.pitch * fit.shown : 0);
    const QRectF r = glassFrame(dc, m, a, stagger, 1280 * k, height * k, m.autoSummaryTitle(), theme.accentColor);

    const double comp = A * outCubic((a - 0.2) / 0.3);
    if (comp > 0.001) {
        p.save();
        p.setOpacity(p.opacity() * comp);
        drawLine(dc, shownLine(m.competition).toUpper(), theme.regularFont, 24 * k, withAlpha(theme.textColor, 0.7),
                 r.right() - 40 * k, r.top() + 34 * k, TextAlign::right, 640 * k);
        p.restore();
    }
    const QString score = QStringLiteral("%1 × %2").arg(m.homeScore).arg(m.awayScore);
    // The italic slant leans the score's last digit 0.2 of its height further right.
    const double scoreHalf = textWidth(dc.renderer, score, theme.boldFont, 120 * k) / 2 + 0.2 * 120 * k;
    drawTeamBlock(dc, m, r, 0, a, scoreHalf);
    drawTeamBlock(dc, m, r, 1, a, scoreHalf);

    // 160 units down is also the middle of the crests, so score, names and crests share one line.
    const QPointF centre(r.center().x(), r.top() + 160 * k);
    const double s = outBack((a - 0.5) / 0.35);
    if (s > 0.001 && A > 0.001) {
        p.save();
        scaleAbout(p, centre, s);
        p.setOpacity(p.opacity() * A);
        drawShadowedText(dc, score, theme.boldFont, 120 * k,
                         theme.textColor, centre, Shadow{0, 0, 24 * k, withAlpha(theme.accentColor, 0.5)});
        p.restore();
    }

    double y = r.top() + 270 * k;
    if (shootOut) {
        const double o = A * outCubic((a - 0.6) / 0.3);
        if (o > 0.001) {
            p.save();
            p.setOpacity(p.opacity() * o);
            drawLine(dc, QStringLiteral("PÊNALTIS  %1 × %2").arg(scored(m.homePens)).arg(scored(m.awayPens)),
                     theme.boldFont, 30 * k, theme.accentColor, r.center().x(), y, TextAlign::center, 0, true);
            p.restore();
        }
        // Advances even while the shoot-out line is still invisible, so the rule and the scorers
        // don't jump when it fades in.
        y += 44 * k;
    }
    // Without scorers there is no rule either; the height above leaves out its 24 units in the
    // same case.
    if (lines == 0)
        return;
    if (A > 0.001) {
        p.save();
        p.setOpacity(p.opacity() * A);
        // At least one painter unit thick, so that the rule doesn't vanish on a small picture.
        Renderer::fill(p, QRectF(r.left() + 40 * k, y, r.width() - 80 * k, std::max(1.2 * k, 1.0)),
                       RGBA{1, 1, 1, 0.12});
        p.restore();
    }
    const double y0 = y + 24 * k;
    const double size = 30 * k * fit.scale();
    for (int j = 0; j < fit.shown; ++j) {
        const double e = rowP(a, j, 0.55);
        if (!(A * e > 0.001))
            continue;
        // The middle of the row: at a pitch of 42 the second one lies 63 units below `y0`.
        const double cy = y0 + (fit.pitch * j + fit.pitch / 2) * k;
        p.save();
        p.setOpacity(p.opacity() * A * e);
        const bool last = fit.hidden > 0 && j == fit.shown - 1;
        for (int side = 0; side < 2; ++side) {
            const auto &goals = side == 0 ? homeGoals : awayGoals;
            // The side with fewer goals leaves its slot blank.
            if (size_t(j) >= goals.size())
                continue;
            // Decided for each side by itself: with 5 slots, a side with 7 goals shows 4 and then
            // a count of 3, which includes the goal this slot would have held, while a side with
            // exactly 5 still shows its fifth.
            const bool more = last && goals.size() > size_t(fit.shown);
            const QString text = more ? moreRowsText(int(goals.size()) - j) : goalLabel(*goals[size_t(j)]);
            // Each line slides in 40 units from its own edge as `e` reaches 1. The columns of 540
            // end 40 units short of the middle.
            if (side == 0)
                drawLine(dc, text, theme.regularFont, size, theme.textColor, r.left() + 60 * k - 40 * k * (1 - e), cy,
                         TextAlign::left, 540 * k);
            else
                drawLine(dc, text, theme.regularFont, size, theme.textColor, r.right() - 60 * k + 40 * k * (1 - e),
                         cy, TextAlign::right, 540 * k);
        }
        p.restore();
    }
}

} // namespace tvx
