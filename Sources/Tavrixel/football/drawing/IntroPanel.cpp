/*
 * Paints one frame of the panel from the progress `a`, keeping no state of its own between calls.
 * The glass frame comes first, because its rectangle anchors every later position. Each element
 * then takes its own stretch of `a` through an easing curve, so they arrive one after another,
 * while a shared content alpha fades them together. Painter changes sit between save and restore,
 * so one element's scale or opacity doesn't reach the next.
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

// The panel that opens a match: both crests over their glows, the names, a
// badge with "VS" or the score, and the venue and date.
namespace tvx {

namespace {

QString bottomLine(const Match &m)
{
    QStringList parts;
    // Empty parts are skipped, so the separator appears only between two present ones; with both
    // empty the result is empty and drawIntro draws no line.
    for (const QString &part : {m.venue, m.dateText})
        if (!part.isEmpty())
            parts << shownLine(part);
    return parts.join(QStringLiteral("   •   ")).toUpper();
}

} // namespace

void drawIntro(DrawContext &dc, const Match &m, double a, double stagger)
{
    using namespace easing;
    const double k = dc.k;
    const SportsTheme &theme = m.theme;
    QPainter &p = dc.painter;
    const QRectF r = glassFrame(dc, m, a, stagger, 1280 * k, 560 * k, shownLine(m.competition).toUpper(), theme.accentColor);
    const double v = contentAlpha(a);
    const double crestY = r.top() + 185 * k;

    const Team *teams[] = {&m.home, &m.away};
    for (int i = 0; i < 2; ++i) {
        const Team &team = *teams[i];
        const QPointF centre(r.center().x() + (i == 0 ? -360 : 360) * k, crestY);
        drawGlow(dc, centre, 218.5 * k, team.primary, v * window(a, 0.2, 0.4));

        // The second crest trails by 0.08: home grows over `a` from 0.3 to 0.7, away from 0.38 to
        // 0.78.
        const double s = outBack((a - (0.3 + 0.08 * i)) / 0.4);
        if (s > 0.001 && v > 0.001) {
            p.save();
            scaleAbout(p, centre, s);
            drawCrest(dc, team, QRectF(centre.x() - 115 * k, centre.y() - 115 * k, 230 * k, 230 * k), k, v);
            p.restore();
        }

        const double n = outCubic((a - 0.5) / 0.35);
        if (v * n > 0.001) {
            p.save();
            // Multiplied into the current opacity, so a fade already set on the painter still
            // counts.
            p.setOpacity(p.opacity() * v * n);
            drawLine(dc, shownLine(team.name).toUpper(), theme.boldFont, 50 * k, theme.textColor, centre.x(),
                     r.top() + 356 * k + 20 * k * (1 - n), TextAlign::center, 520 * k, true);
            p.restore();
        }
    }

    const double s = outBack((a - 0.45) / 0.35);
    if (s > 0.001) {
        const QPointF centre(r.center().x(), crestY);
        p.save();
        scaleAbout(p, centre, s);
        if (v > 0.001) {
            dc.renderer.glass(p, QRectF(centre.x() - 65 * k, centre.y() - 65 * k, 130 * k, 130 * k), 65 * k,
                              withAlpha(theme.accentColor, 0.9), k, v, true);
            // A goalless match shows 0×0 once its period leaves preGame; any goal shows the score
            // even before that.
            const bool started = m.homeScore + m.awayScore > 0 || m.period != MatchPeriod::preGame;
            const QString text = started ? QStringLiteral("%1×%2").arg(m.homeScore).arg(m.awayScore)
                                         : QStringLiteral("VS");
            // The glass was given `v` as an argument, so the painter's opacity is lowered only
            // now, for the text.
            p.setOpacity(p.opacity() * v);
            drawLine(dc, text, theme.boldFont, (started ? 46 : 56) * k, textColorOn(theme.accentColor), centre.x(),
                     centre.y(), TextAlign::center, 114 * k, true);
        }
        p.restore();
    }

    const QString line = bottomLine(m);
    // The last to settle: it starts at 0.6 and is full at 0.95, after the names at 0.85.
    const double b = v * outCubic((a - 0.6) / 0.35);
    if (!line.isEmpty() && b > 0.001) {
        p.save();
        p.setOpacity(p.opacity() * b);
        drawLine(dc, line, theme.regularFont, 28 * k, withAlpha(theme.textColor, 0.8), r.center().x(),
                 r.bottom() - 40 * k, TextAlign::center, 1200 * k);
        p.restore();
    }
}

} // namespace tvx
