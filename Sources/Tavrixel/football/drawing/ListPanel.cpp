/*
 * Draws a titled glass card with a row for each person, leaving out those whose name is blank. The
 * row pitch is settled first by fitList, because glassFrame needs the card's full height and
 * returns the rectangle in which the rows are then placed. With nobody to show, the card holds a
 * single line asking for names instead.
 */
#include "football/drawing/SportsLayers.h"

#include "football/Match.h"
#include "football/drawing/Easing.h"
#include "football/drawing/PanelFrame.h"
#include "football/drawing/TextBoxes.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/TextLines.h"

#include <QPainter>

// The officials' and the crew's card: one row per named person, the role in
// the accent colour and the name beside it.
namespace tvx {

namespace {

// An empty string counts as blank too, as the loop then finds nothing.
bool blank(const QString &text)
{
    for (QChar c : text)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

} // namespace

void drawList(DrawContext &dc, const Match &m, double a, double stagger, const QString &title,
              const std::vector<Official> &rows)
{
    const double k = dc.k;
    const SportsTheme &theme = m.theme;
    QPainter &p = dc.painter;
    // These point into the caller's rows, so they hold only while that vector is unchanged.
    std::vector<const Official *> shown;
    for (const Official &o : rows)
        if (!blank(o.name))
            shown.push_back(&o);

    // The role, at 24 of the row's 76 units, stays at the picture's floor.
    const ListFit fit =
        fitList(int(shown.size()), 76, panelRoom(dc, 1000).height() - 80, designFloor(dc, 1000) * 76 / 24);
    const double pitch = fit.pitch, sc = fit.scale();
    // The 60 and 20 units around the rows are the 80 taken off the room given to fitList. An empty
    // list still gets one row's height for its message.
    const QRectF r = glassFrame(dc, m, a, stagger, 1000 * k, (60 + pitch * std::max(fit.shown, 1) + 20) * k, title,
                                theme.accentColor);
    const double A = contentAlpha(a);

    if (shown.empty()) {
        p.save();
        p.setOpacity(p.opacity() * A);
        drawLine(dc, QStringLiteral("Preencha os nomes na aba Partida"), theme.regularFont, 30 * k, theme.textColor,
                 r.center().x(), r.top() + 98 * k, TextAlign::center);
        p.restore();
        return;
    }
    for (int i = 0; i < fit.shown; ++i) {
        const double e = rowP(a, i, 0.3);
        if (!(A * e > 0.001))
            continue;
        // The first row starts 50 units down, below the part of the title tag that reaches into
        // the card.
        const double y = r.top() + (50 + pitch * i) * k;
        const double cy = y + pitch / 2 * k;
        const double shift = 60 * k * (1 - e);
        p.save();
        p.setOpacity(p.opacity() * A * e);
        if (i > 0)
            Renderer::fill(p, QRectF(r.left() + 40 * k, y, 920 * k, std::max(k, 1.0)), RGBA{1, 1, 1, 0.1});
        // When people are left out, the last row shows their count in place of a person.
        if (fit.hidden > 0 && i == fit.shown - 1) {
            drawLine(dc, moreRowsText(fit.hidden), theme.boldFont, 40 * k * sc, theme.textColor,
                     r.left() + 360 * k + shift, cy, TextAlign::left);
        } else {
            const Official &o = *shown[size_t(i)];
            // The role may run from 50 to 350 units, stopping 10 short of the name, which may run
            // from 360 to 950 on the 1000-unit card.
            drawLine(dc, shownLine(o.role).toUpper(), theme.boldFont, 24 * k * sc, theme.accentColor, r.left() + 50 * k + shift,
                     cy, TextAlign::left, 300 * k, true);
            drawLine(dc, shownLine(o.name).toUpper(), theme.boldFont, 40 * k * sc, theme.textColor, r.left() + 360 * k + shift,
                     cy, TextAlign::left, 590 * k);
        }
        p.restore();
    }
}

} // namespace tvx
