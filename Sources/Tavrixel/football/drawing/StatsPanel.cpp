/*
 * Draws the match statistics as a panel. drawStats fits the rows to the room first, because the
 * row pitch sets the height of the frame; glassFrame then returns the rectangle in which
 * drawHeader and drawRow place their parts. Lengths are design units times `k`. Crests, names and
 * rows each take their own progress from the one alpha, so they arrive one after the other.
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

// The two teams compared row by row: the statistic in the middle, the values
// at the edges and a bar growing from the centre towards each side.
namespace tvx {

namespace {

// Values as shown: a share's away part is 100 less the home part; sums in
// double, so no stored value can overflow them.
struct Shown {
    double home, away;
};

// A home share of 62 gives 38 away whatever the away field holds, so the two add up to 100. A home
// share above 100 leaves the away part at 0 instead of a negative one.
Shown shownValues(const StatLine &s)
{
    const double h = double(s.home);
    const double a = s.isPercent ? std::max(100.0 - h, 0.0) : double(s.away);
    return {h, a};
}

// The cast drops any fraction and prints plain digits; QString::number of a large double would
// turn to exponent notation.
QString valueText(double v, bool percent)
{
    return QString::number(qint64(v)) + (percent ? QStringLiteral("%") : QString());
}

// `i` is 0 for the home team on the left and 1 for the away team, mirrored on the right: 122 is
// the 50 of margin plus the crest's 72.
void drawHeader(DrawContext &dc, const Match &m, const QRectF &r, int i, double a)
{
    using namespace easing;
    const double k = dc.k;
    const double A = contentAlpha(a);
    const Team &team = i == 0 ? m.home : m.away;
    QPainter &p = dc.painter;
    const double cy = r.top() + 64 * k;
    const QRectF box(i == 0 ? r.left() + 50 * k : r.right() - 122 * k, cy - 36 * k, 72 * k, 72 * k);
    // The home crest grows while the alpha runs from 0.25 to 0.60, the away crest from 0.31 to
    // 0.66. A scale near zero is skipped below, as it would flatten the painter's transform.
    const double s = outBack((a - (0.25 + 0.06 * i)) / 0.35);
    if (s > 0.001) {
        p.save();
        scaleAbout(p, box.center(), s);
        drawCrest(dc, team, box, k, A);
        p.restore();
    }
    const double n = A * outCubic((a - 0.3) / 0.3);
    if (n > 0.001) {
        p.save();
        p.setOpacity(p.opacity() * n);
        // The name starts 142 units from the panel's edge and may take 410 of the 590 up to the
        // middle, so the two names stay 76 units apart.
        drawLine(dc, shownLine(team.short_).toUpper(), m.theme.boldFont, 44 * k, m.theme.textColor,
                 i == 0 ? box.right() + 20 * k : box.left() - 20 * k, cy, i == 0 ? TextAlign::left : TextAlign::right,
                 r.width() / 2 - 180 * k, true);
        p.restore();
    }
}

// `sc` shrinks the row's height, text and bar, but not the insets at the sides or the bar's
// length. `e` is the row's progress; the opacity is already set by drawStats, so here it only
// lengthens the bars. At full scale the label may take 780 units.
void drawRow(DrawContext &dc, const Match &m, const QRectF &r, double y, double sc, const StatLine &row, double e)
{
    const double k = dc.k;
    const SportsTheme &theme = m.theme;
    QPainter &p = dc.painter;
    const double rh = 74 * sc;
    const double mid = r.center().x();
    // Between the values.
    drawLine(dc, shownLine(row.label).toUpper(), theme.boldFont, 24 * k * sc, withAlpha(theme.textColor, 0.85), mid,
             y + 0.3 * rh * k, TextAlign::center, r.width() - (120 + 280 * sc) * k);
    const Shown v = shownValues(row);
    drawLine(dc, valueText(v.home, row.isPercent), theme.boldFont, 40 * k * sc, theme.textColor, r.left() + 60 * k,
             y + 0.45 * rh * k, TextAlign::left);
    drawLine(dc, valueText(v.away, row.isPercent), theme.boldFont, 40 * k * sc, theme.textColor, r.right() - 60 * k,
             y + 0.45 * rh * k, TextAlign::right);

    const double b = y + 0.66 * rh * k;
    // The bar stops thinning at a scale of 0.6, where it is 6 units thick.
    const double half = 5 * k * std::max(sc, 0.6);
    Renderer::fill(p, QRectF(mid - 380 * k, b - half, 760 * k, 2 * half), RGBA{1, 1, 1, 0.1}, half);
    // Both bars share 380 units by their part of the sum: 6 against 2 gives 285 and 95. The floor
    // of 1 keeps 0 against 0 from dividing by zero and leaves both bars empty.
    const double d = std::max(v.home + v.away, 1.0);
    const double hl = 380 * k * v.home / d * e;
    const double al = 380 * k * v.away / d * e;
    // The smaller value's bar is dimmed to 0.6; on a tie both keep the full colour.
    Renderer::fill(p, QRectF(mid - hl, b - half, hl, 2 * half),
                   v.home < v.away ? withAlpha(m.home.primary, 0.6) : m.home.primary, half);
    Renderer::fill(p, QRectF(mid, b - half, al, 2 * half),
                   v.away < v.home ? withAlpha(m.away.primary, 0.6) : m.away.primary, half);
    // Painted last, so that it covers the seam where the two bars meet.
    Renderer::fill(p, QRectF(mid - 1 * k, b - 9 * k * std::max(sc, 0.6), 2 * k, 18 * k * std::max(sc, 0.6)),
                   RGBA{1, 1, 1, 0.85});
}

} // namespace

void drawStats(DrawContext &dc, const Match &m, double a, double stagger)
{
    const double k = dc.k;
    const SportsTheme &theme = m.theme;
    QPainter &p = dc.painter;
    const std::vector<StatLine> rows = m.statRows();
    // The label, at 24 of the row's 74 units, stays at the picture's floor.
    const ListFit fit =
        fitList(int(rows.size()), 74, panelRoom(dc, 1180).height() - 150, designFloor(dc, 1180) * 74 / 24);
    // 120 units hold the header and 30 the foot, the same 150 taken off the room above. Without
    // any rows the frame still keeps space for one.
    const QRectF r = glassFrame(dc, m, a, stagger, 1180 * k, (120 + fit.pitch * std::max(fit.shown, 1) + 30) * k,
                                QStringLiteral("ESTATÍSTICAS"), theme.accentColor);
    drawHeader(dc, m, r, 0, a);
    drawHeader(dc, m, r, 1, a);
    const double A = contentAlpha(a);
    for (int i = 0; i < fit.shown; ++i) {
        const double e = rowP(a, i, 0.35);
        if (!(A * e > 0.001))
            continue;
        const double y = r.top() + (120 + fit.pitch * i) * k;
        p.save();
        p.setOpacity(p.opacity() * A * e);
        // When rows are left over, the last slot gives up its own row to say how many more there
        // are.
        if (fit.hidden > 0 && i == fit.shown - 1)
            drawLine(dc, moreRowsText(fit.hidden), theme.boldFont, 40 * k * fit.scale(), theme.textColor,
                     r.center().x(), y + fit.pitch / 2 * k, TextAlign::center);
        else
            drawRow(dc, m, r, y, fit.scale(), rows[size_t(i)], e);
        p.restore();
    }
}

} // namespace tvx
