/*
 * Paints one line-up shirt and what lies on it. drawShirt fits the number, joins everything that
 * shapes the look into a key, and asks the renderer for the picture under that key, with
 * paintShirt as its painter. The picture is then placed around the given centre, and the captain's
 * badge and cards are painted over it on each call. Sizes and offsets follow the shirt's width,
 * while shadows follow `k`.
 */
#include "football/drawing/Shirt.h"

#include "football/Match.h"
#include "football/drawing/FootballPaint.h"
#include "football/drawing/PanelFrame.h"
#include "football/drawing/TextBoxes.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/TextLines.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tvx {

namespace {

// Offsets from the shirt's centre in widths, y downwards: from the left neck corner (0) round the
// left sleeve and hem to the right neck corner (11). shirtPath walks all twelve in turn and
// paintShirt picks the neck and sleeve ends by index, so a moved or added point must be followed
// in both.
const QPointF outline[] = {{-0.15, -0.47}, {-0.32, -0.43}, {-0.52, -0.25}, {-0.41, -0.08},
                           {-0.30, -0.17}, {-0.30, 0.47},  {0.30, 0.47},   {0.30, -0.17},
                           {0.41, -0.08},  {0.52, -0.25},  {0.32, -0.43},  {0.15, -0.47}};

// With a centre of (500, 300) and a width of 200, the offset (-0.52, -0.25) lands on (396, 250).
// Both axes scale by the width, so the shirt keeps its proportions.
QPointF at(QPointF c, double w, QPointF offset)
{
    return QPointF(c.x() + offset.x() * w, c.y() + offset.y() * w);
}

QPainterPath shirtPath(QPointF c, double w)
{
    QPainterPath path(at(c, w, outline[0]));
    for (int i = 1; i < 12; ++i)
        path.lineTo(at(c, w, outline[i]));
    // The neckline bends from the right corner back to the left; its control point at -0.30 pulls
    // the curve down to -0.385 at the middle, halfway between the corners' -0.47 and the control.
    path.quadTo(at(c, w, {0, -0.30}), at(c, w, outline[0]));
    path.closeSubpath();
    return path;
}

// QString::number keeps six significant digits, so colours that differ only beyond those share a
// key. The commas keep neighbouring channels from running together.
QString colorKey(const RGBA &c)
{
    return QString::number(c.r) + ',' + QString::number(c.g) + ',' + QString::number(c.b) + ','
        + QString::number(c.a);
}

// Body, shading, trim, crest and number: the same for every frame of the
// panel, so kept as one picture per look.
void paintShirt(DrawContext &dc, QPainter &p, QPointF c, double w, const Team &team, const FittedLine &number,
                bool keeper, double k, const Match &match)
{
    const QPainterPath path = shirtPath(c, w);
    const RGBA body = keeper ? team.gkColor : team.primary;
    const QRectF bounds = path.boundingRect();
    drawWithShadow(p, bounds, Shadow{0, 6 * k, 14 * k, RGBA{0, 0, 0, 0.55}},
                   [&](QPainter &q) { q.fillPath(path, Renderer::color(body)); });

    p.save();
    // The shade fills the whole bounding rectangle; without the clip it would also tint the
    // corners outside the shirt and the shadow there.
    p.setClipPath(path);
    QLinearGradient shade(QPointF(c.x(), c.y() - w / 2), QPointF(c.x(), c.y() + w / 2));
    shade.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.22f));
    // White fades out at 40 % of the height, 0.1 w above the centre, and from there the shade
    // darkens towards the hem.
    shade.setColorAt(0.4, QColor::fromRgbF(1, 1, 1, 0));
    shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.28f));
    p.fillRect(bounds, shade);
    p.restore();

    QPen trim(Renderer::color(team.tertiary));
    trim.setWidthF(0.055 * w);
    trim.setCapStyle(Qt::RoundCap);
    p.setPen(trim);
    p.setBrush(Qt::NoBrush);
    // The clip is gone by now, so half of the trim's breadth lies outside the outline. The same
    // control point as in shirtPath keeps the collar on the body's edge.
    QPainterPath neck(at(c, w, outline[11]));
    neck.quadTo(at(c, w, {0, -0.30}), at(c, w, outline[0]));
    p.drawPath(neck);
    p.drawLine(at(c, w, outline[2]), at(c, w, outline[3]));
    p.drawLine(at(c, w, outline[9]), at(c, w, outline[8]));
    p.setPen(Qt::NoPen);

    const QImage crest = dc.renderer.image(team.crestPath);
    if (!crest.isNull())
        Renderer::drawImage(p, crest, QRectF(c.x() + 0.08 * w, c.y() - 0.30 * w, 0.15 * w, 0.15 * w));

    if (!number.text.isEmpty()) {
        // The ink is chosen against the colour the body was filled with, so the keeper's case has
        // to match the choice of `body` above.
        const RGBA ink = keeper ? textColorOn(team.gkColor) : readableOn(team.primary, team.secondary);
        const QRectF area(c.x() - 0.5 * w, c.y() - 0.2 * w, w, 0.6 * w);
        drawWithShadow(p, area, Shadow{0, 2 * k, 4 * k, RGBA{0, 0, 0, 0.5}}, [&](QPainter &q) {
            drawText(dc.renderer, q, number.text, match.theme.boldFont, number.size, ink, c.x(), c.y() + 0.1 * w,
                     TextAlign::center);
        });
    }
}

// Kept out of the shirt's picture, whose key knows nothing of the captain. The radius also follows
// pictureFloor, which changes with the painter's scale: at a width of 100 and a floor of 30 it is
// 21, not 13.
void drawCaptain(DrawContext &dc, QPointF c, double w, const Team &team)
{
    QPainter &p = dc.painter;
    // Large enough for its letter, which is never drawn below the picture's floor.
    const double r = std::max(0.13 * w, 0.7 * pictureFloor(dc));
    const QPointF centre(c.x() + 0.4 * w, c.y() - 0.4 * w);
    QPen ring(QColor::fromRgbF(1, 1, 1, 0.9f));
    ring.setWidthF(std::max(0.015 * w, 1.0));
    p.setPen(ring);
    p.setBrush(Renderer::color(team.tertiary));
    p.drawEllipse(centre, r, r);
    p.setPen(Qt::NoPen);
    drawText(dc, QStringLiteral("C"), QStringLiteral("AvenirNext-Heavy"), 1.3 * r, textColorOn(team.tertiary),
             centre.x(), centre.y(), TextAlign::center);
}

// Yellows already on the player and those of this match are added up. The cards fan out from the
// shirt's upper left, each one over the one before.
void drawCards(DrawContext &dc, QPointF c, double w, const Player &player, double k, const Match &match)
{
    const qint64 yellows = player.yellowCards + match.matchYellows(player.id);
    const bool sent = match.isSentOff(player.id);
    if (yellows <= 0 && !sent)
        return;
    // At most five yellows are drawn, and a negative sum counts as none. A player sent off without
    // a yellow gets the red alone; otherwise the red comes last and lies on top.
    std::vector<RGBA> cards(size_t(std::clamp<qint64>(yellows, 0, 5)), RGBA{1, 0.83, 0.05, 1});
    if (sent)
        cards.push_back(RGBA{0.92, 0.10, 0.12, 1});
    QPainter &p = dc.painter;
    for (size_t j = 0; j < cards.size(); ++j) {
        p.save();
        p.translate(c.x() - 0.44 * w + 0.0744 * w * double(j), c.y() - 0.38 * w + 0.012 * w * double(j));
        // The angles are in radians and rotate() wants degrees: the first card leans about -17°,
        // the second -8°, the third +1°. The card's rectangle is centred on the translated origin,
        // so it turns about its own middle.
        p.rotate((-0.3 + 0.16 * double(j)) * 180 / M_PI);
        const QRectF card(-0.06 * w, -0.085 * w, 0.12 * w, 0.17 * w);
        if (card.width() > 0 && card.height() > 0)
            drawWithShadow(p, card, Shadow{0, k, 3 * k, RGBA{0, 0, 0, 0.55}},
                           [&](QPainter &q) { Renderer::fill(q, card, cards[j], 2 * k); });
        QPen edge(QColor::fromRgbF(0, 0, 0, 0.25f));
        edge.setWidthF(std::max(0.006 * w, 0.5));
        p.setPen(edge);
        p.setBrush(Qt::NoBrush);
        p.drawRect(card);
        p.restore();
    }
}

} // namespace

void drawShirt(DrawContext &dc, QPointF centre, double w, const Team &team, const Player &player, bool keeper, double k,
               double alpha, const Match &match, double least)
{
    // Written as negated comparisons so that NaN is turned away too.
    if (!(alpha > 0.001) || !(w > 0))
        return;
    QPainter &p = dc.painter;
    p.save();
    p.setOpacity(p.opacity() * std::min(alpha, 1.0));

    // Room for the sleeves (0.52 w) and the neckline and hem (0.47 w) with
    // the body's shadow around them.
    const double pad = std::ceil(28 * k) + 2;
    // The number is fitted as any line on air, to the shirt's breadth.
    const FittedLine number = player.number >= 1
        ? fittedLine(dc.renderer, QString::number(player.number), match.theme.boldFont, std::max(0.44 * w, least),
                     0.9 * w, 0.6, least)
        : FittedLine{};
    // At a width of 100 and k of 1 the padding is 30 on each side, which makes the picture 164 by
    // 154.
    const QSizeF size(std::ceil(1.04 * w + 2 * pad), std::ceil(0.94 * w + 2 * pad));
    // Whatever changes paintShirt's result must be in this key, or a shirt would show another
    // one's picture. The crest's path counts only while its image can be had, so a shirt painted
    // without its crest is not reused once the image is there.
    const QString key = "shirt|" + QString::number(qRound64(w * 100)) + '|' + QString::number(qint64(k * 1000)) + '|'
        + colorKey(keeper ? team.gkColor : team.primary) + '|' + colorKey(team.secondary) + '|'
        + colorKey(team.tertiary) + '|' + (keeper ? "gk" : "") + '|' + number.text + '|'
        + QString::number(qRound64(number.size * 100)) + '|'
        + match.theme.boldFont + '|'
        + (dc.renderer.image(team.crestPath).isNull() ? QString() : team.crestPath.value_or(QString()));
    // Painted about the picture's own middle, since the place on screen is not part of the key.
    const QImage image = dc.renderer.layerImage(key, size, [&](QPainter &q) {
        paintShirt(dc, q, QPointF(size.width() / 2, size.height() / 2), w, team, number, keeper, k, match);
    });
    // Without a picture the shirt is painted straight onto the frame, at the same centre.
    if (image.isNull())
        paintShirt(dc, p, centre, w, team, number, keeper, k, match);
    else
        drawPicture(p, QPointF(centre.x() - size.width() / 2, centre.y() - size.height() / 2), image);
    // The number is noted here because a kept picture can be drawn without paintShirt running
    // again. Its position repeats the one used there.
    if (!number.text.isEmpty())
        noteLine(dc, number.text, match.theme.boldFont, number.size, centre.x(), centre.y() + 0.1 * w,
                 TextAlign::center, false);

    if (player.captain)
        drawCaptain(dc, centre, w, team);
    drawCards(dc, centre, w, player, k, match);
    p.restore();
}

} // namespace tvx
