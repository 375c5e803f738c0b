/*
 * Paints the penalty shoot-out panel for one animation value `a`, from the kicks recorded in the
 * match. It first fits the kick slots into the room available, since that sets the card's width,
 * then asks glassFrame for the card and places both teams' rows relative to the rectangle it
 * returns. Each slot becomes a tick, a cross, an empty ring or a "+N" count. Bars and crests,
 * slots and totals start at staggered points of `a`, so the painter's opacity and transform are
 * saved and restored around each group.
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
#include <QPainterPath>

#include <algorithm>
#include <cmath>

// The shoot-out kick by kick: per side its colour bar, crest, abbreviation,
// one slot per kick and the total scored.
namespace tvx {

namespace {

const RGBA scoredMark{0.15, 0.72, 0.32, 1};
const RGBA missedMark{0.88, 0.14, 0.14, 1};

// A taken kick: the mark's disc under its glow, with a tick or a cross.
void paintKick(QPainter &p, const QRectF &slot, bool scored)
{
    const RGBA mark = scored ? scoredMark : missedMark;
    // All strokes and the glow are measured against a 44-unit disc, so a shrunken slot keeps its
    // proportions: a slot 88 pixels wide gives a unit of 2 and a 9-pixel stroke.
    const double unit = slot.width() / 44;
    drawWithShadow(p, slot, Shadow{0, 0, 12 * unit, withAlpha(mark, 0.8)}, [&](QPainter &q) {
        q.setPen(Qt::NoPen);
        q.setBrush(Renderer::color(mark));
        q.drawEllipse(slot);
    });
    auto at = [&](double fx, double fy) {
        return QPointF(slot.left() + fx * slot.width(), slot.top() + fy * slot.height());
    };
    QPen pen(Qt::white);
    pen.setWidthF(4.5 * unit);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (scored) {
        QPainterPath tick;
        tick.moveTo(at(0.27, 0.5));
        tick.lineTo(at(0.44, 0.68));
        tick.lineTo(at(0.74, 0.32));
        p.drawPath(tick);
    } else {
        p.drawLine(at(0.32, 0.32), at(0.68, 0.68));
        p.drawLine(at(0.68, 0.32), at(0.32, 0.68));
    }
}

// Every kick of a look is the same picture: painted once, its glow included.
void drawKick(DrawContext &dc, const QRectF &slot, bool scored)
{
    // The margin holds the 12-unit glow plus 4 spare pixels. A 44-pixel slot gets 16 on each side,
    // so the picture is 76 pixels square; less margin would cut the glow off.
    const double pad = std::ceil(12 * slot.width() / 44) + 4;
    const QSizeF size(std::ceil(slot.width() + 2 * pad), std::ceil(slot.height() + 2 * pad));
    // The key holds just the outcome and the width to a hundredth of a pixel. That is enough while
    // slots are square and the mark colours constant; anything else that changes the look has to
    // join the key.
    const QString key = QStringLiteral("kick|%1|%2").arg(scored ? 1 : 0).arg(qRound64(slot.width() * 100));
    const QImage image = dc.renderer.layerImage(
        key, size, [&](QPainter &q) { paintKick(q, QRectF(pad, pad, slot.width(), slot.height()), scored); });
    // Without a cached picture the kick is painted straight onto the canvas. Otherwise the picture
    // is moved back by its margin, so that the disc lands on the slot.
    if (image.isNull())
        paintKick(dc.painter, slot, scored);
    else
        drawPicture(dc.painter, QPointF(slot.left() - pad, slot.top() - pad), image);
}

void drawRing(QPainter &p, const QRectF &slot)
{
    QPen pen(QColor::fromRgbF(1, 1, 1, 0.35f));
    pen.setWidthF(3 * slot.width() / 44);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Half of the 3-unit pen, so the stroke's outer edge touches the slot's edge instead of
    // passing it.
    const double inset = 1.5 * slot.width() / 44;
    p.drawEllipse(slot.adjusted(inset, inset, -inset, -inset));
}

} // namespace

void drawPenalties(DrawContext &dc, const Match &m, double a, double stagger)
{
    using namespace easing;
    const double k = dc.k;
    const SportsTheme &theme = m.theme;
    QPainter &p = dc.painter;
    const double A = contentAlpha(a);
    // Both sides share one slot count, at least 5, so their columns line up and kicks still to
    // come show as rings.
    const int slotCount = int(std::max<size_t>({5, m.homePens.size(), m.awayPens.size()}));
    // The "+N" slot's count, at 0.45 of a 44-unit disc every 58 units, stays at the picture's floor.
    const ListFit fit = fitList(slotCount, 58, std::max(panelRoom(dc).width(), 900.0) - 480,
                                designFloor(dc, 900) * 58 / (0.45 * 44));
    const double pitch = fit.pitch, d = 44 * fit.scale();
    // The 480 units are 310 before the first slot and 170 after the last for the total. Five slots
    // at pitch 58 need 770, so the card stays at 900; eight need 944 and widen it.
    const double width = std::max(900.0, 480 + pitch * fit.shown);
    const QRectF r = glassFrame(dc, m, a, stagger, width * k, 218 * k, QStringLiteral("DISPUTA DE PÊNALTIS"),
                                theme.accentColor);

    for (int i = 0; i < 2; ++i) {
        const Team &team = i == 0 ? m.home : m.away;
        const std::vector<bool> &kicks = i == 0 ? m.homePens : m.awayPens;
        const double cy = r.top() + (86 + 84 * i) * k;
        // The home row fades in from 0.3 to 0.6 of `a`, the away row from 0.42 to 0.72.
        const double rowAlpha = A * outCubic((a - (0.3 + 0.12 * i)) / 0.3);
        if (rowAlpha > 0.001) {
            p.save();
            p.setOpacity(p.opacity() * rowAlpha);
            Renderer::fill(p, QRectF(r.left() + 24 * k, cy - 36 * k, 8 * k, 72 * k), team.primary, 4 * k);
            p.restore();
            // The crest takes the row's alpha as an argument, so it is drawn between the two saved
            // blocks; inside one of them the alpha would also come from the painter.
            drawCrest(dc, team, QRectF(r.left() + 46 * k, cy - 32 * k, 64 * k, 64 * k), k, rowAlpha);
            p.save();
            p.setOpacity(p.opacity() * rowAlpha);
            drawLine(dc, shownLine(team.short_).toUpper(), theme.boldFont, 40 * k, theme.textColor, r.left() + 126 * k, cy,
                     TextAlign::left, 170 * k, true);
            p.restore();
        }

        for (int j = 0; j < fit.shown; ++j) {
            const int n = j + i * slotCount;
            // Slots start 0.03 apart, the away side's after all of the home side's. With five
            // slots the first away kick starts at 0.55. From the eleventh slot on the start is
            // held at 0.7, so the last still ends at 1.
            double s = 0.4 + 0.03 * n;
            if (s > 0.7)
                s = 0.7;
            const double sigma = outBack((a - s) / 0.3);
            if (!(sigma > 0.001) || !(A > 0.001))
                continue;
            const QRectF slot(r.left() + (310 + pitch * j) * k, cy - d / 2 * k, d * k, d * k);
            p.save();
            scaleAbout(p, slot.center(), sigma);
            p.setOpacity(p.opacity() * A);
            const bool more = fit.hidden > 0 && j == fit.shown - 1;
            // The count comes from this side's own list, not from fit.hidden, because the sides
            // may have taken different numbers of kicks. With 10 kicks and the "+N" slot at j = 7
            // it stands for 3.
            if (more)
                drawLine(dc, moreRowsText(int(kicks.size()) - j), theme.boldFont, 0.45 * d * k, theme.textColor,
                         slot.center().x(), slot.center().y(), TextAlign::center, pitch * k);
            else if (size_t(j) < kicks.size())
                drawKick(dc, slot, kicks[size_t(j)]);
            else
                drawRing(p, slot);
            p.restore();
        }

        const double pop = outBack((a - 0.7) / 0.3);
        if (pop > 0.001 && A > 0.001) {
            const QPointF centre(r.right() - 70 * k, cy);
            p.save();
            scaleAbout(p, centre, pop);
            p.setOpacity(p.opacity() * A);
            // Counts the whole list, so goals behind the "+N" slot are included.
            drawLine(dc, QString::number(std::count(kicks.begin(), kicks.end(), true)), theme.boldFont, 64 * k,
                     theme.accentColor, centre.x(), centre.y(), TextAlign::center, 0, true);
            p.restore();
        }
    }
}

} // namespace tvx
