/*
 * Draws the animated card for one match event. drawSportsBanner turns the banner's fade into a
 * progress `v`, moves the painter so that the origin is the card's centre, paints the glass panel
 * and then the badge, the texts, the right column, the bottom bar and the shine. These parts share
 * one Banner and take their entry timing from its `v`, with staggered starts, so the card builds
 * up in steps; the shine runs on the clock instead. Opacity is multiplied into the painter's own,
 * and save and restore pairs keep one part's changes from reaching the next.
 */
#include "football/drawing/SportsLayers.h"

#include "football/SportsState.h"
#include "football/drawing/Crest.h"
#include "football/drawing/Easing.h"
#include "football/drawing/FootballPaint.h"
#include "football/drawing/TextBoxes.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/SafeArea.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

// The card that announces a goal, a card or a substitution.
namespace tvx {

namespace {

const RGBA yellowCard{1.0, 0.83, 0.05, 1};
const RGBA redCard{0.92, 0.1, 0.12, 1};

// Ground of the title tag and of the bottom bar, so both match. The return after the switch covers
// a value outside the listed kinds.
RGBA kindColor(EventKind kind, const SportsTheme &theme)
{
    switch (kind) {
    case EventKind::goal:
    case EventKind::penaltyGoal:
    case EventKind::ownGoal: return theme.accentColor;
    case EventKind::yellow: return yellowCard;
    case EventKind::secondYellow:
    case EventKind::red: return RGBA{0.92, 0.12, 0.14, 1};
    case EventKind::substitution: return RGBA{0.2, 0.8, 0.4, 1};
    }
    return theme.accentColor;
}

void scaleAbout(QPainter &p, QPointF centre, double s)
{
    // The last call acts on a point first: it is moved by -centre, scaled, then moved back, so
    // `centre` stays put. With centre (100, 50) and s = 0.5, the point (120, 50) goes to (20, 0),
    // (10, 0) and lands on (110, 50).
    p.translate(centre);
    p.scale(s, s);
    p.translate(-centre);
}

// What every part of the card needs.
struct Banner {
    DrawContext &dc;
    const SportsBanner &data;
    const Team &team;
    const SportsTheme &theme;
    QRectF card;
    double v;
    double alpha;
    double k;
};

// The card's size follows the badge height `hb`: 156 gives about 53 by 78. `turn` is in radians,
// positive clockwise, because y grows downwards.
void drawPlayingCard(Banner &b, QPointF centre, double hb, const RGBA &color, double turn)
{
    QPainter &p = b.dc.painter;
    const double w = 0.34 * hb;
    const double h = 0.5 * hb;
    p.save();
    p.translate(centre);
    // QPainter::rotate wants degrees: a turn of 0.16 becomes about 9.2.
    p.rotate(turn * 180 / M_PI);
    const QRectF rect(-w / 2, -h / 2, w, h);
    // The shadow's offset is applied in output pixels, after the rotation, so it falls straight
    // down however far the card is turned.
    drawWithShadow(p, rect, Shadow{0, 3 * b.k, 10 * b.k, RGBA{0, 0, 0, 0.5}},
                   [&](QPainter &q) { Renderer::fill(q, rect, color, 5 * b.k); });
    p.restore();
}

void drawBadge(Banner &b)
{
    using namespace easing;
    QPainter &p = b.dc.painter;
    const double hb = std::min(156 * b.k, b.card.height());
    const QRectF badge(b.card.left(), b.card.top(), 150 * b.k, hb);

    // The glow starts at v = 0.15 and is full at 0.5, a little ahead of the crest or card that
    // pops in over it.
    const double glow = window(b.v, 0.15, 0.35) * b.alpha;
    if (glow > 0.001) {
        QRadialGradient light(badge.center(), 93 * b.k);
        light.setColorAt(0, Renderer::color(withAlpha(b.team.primary, 0.75)));
        light.setColorAt(1, Renderer::color(withAlpha(b.team.primary, 0)));
        p.save();
        p.setOpacity(p.opacity() * glow);
        // The square just encloses the gradient's circle. Past the radius the last stop goes on,
        // with alpha 0, so the corners stay clear without a clip.
        p.fillRect(QRectF(badge.center().x() - 93 * b.k, badge.center().y() - 93 * b.k, 186 * b.k, 186 * b.k),
                   light);
        p.restore();
    }

    // Zero until v = 0.2, above 1 for a moment, then 1 from v = 0.55. The test below keeps a scale
    // of nearly zero from reaching the painter.
    const double pop = outBack((b.v - 0.2) / 0.35);
    if (!(pop > 0.001))
        return;
    p.save();
    scaleAbout(p, badge.center(), pop);
    p.setOpacity(p.opacity() * b.alpha);
    const QPointF c = badge.center();
    const double cardW = 0.34 * hb;
    switch (b.data.kind) {
    case EventKind::yellow: drawPlayingCard(b, c, hb, yellowCard, 0.16); break;
    case EventKind::red: drawPlayingCard(b, c, hb, redCard, 0.16); break;
    case EventKind::secondYellow:
        // The centres lie 0.7 of a card width apart, so the two cards overlap; the red one is
        // drawn last and covers part of the yellow.
        drawPlayingCard(b, QPointF(c.x() - 0.35 * cardW, c.y()), hb, yellowCard, -0.12);
        drawPlayingCard(b, QPointF(c.x() + 0.35 * cardW, c.y()), hb, redCard, 0.22);
        break;
    default:
        // Alpha is 1 because the painter's opacity already holds b.alpha; passing it again would
        // fade the crest twice.
        drawCrest(b.dc, b.team, badge.adjusted(30 * b.k, 0.2 * hb, -30 * b.k, -0.2 * hb), b.k, 1);
        break;
    }
    p.restore();
}

// Runs `draw` at the alpha of an element sliding in from 40 units left.
template <typename Draw>
void slideIn(Banner &b, double p, Draw &&draw)
{
    if (!(b.alpha * p > 0.001))
        return;
    QPainter &painter = b.dc.painter;
    painter.save();
    painter.setOpacity(painter.opacity() * b.alpha * p);
    // `draw` must add this offset to its x positions. It runs from -40 units to 0: at p = 0.75 the
    // element is 10 units left of its place.
    draw(-40 * b.k * (1 - p));
    painter.restore();
}

void drawTriangle(QPainter &p, QPointF centre, double k, bool up, const RGBA &color)
{
    const double w = 20 * k, h = 17 * k;
    QPainterPath path;
    if (up) {
        path.moveTo(centre.x(), centre.y() - h / 2);
        path.lineTo(centre.x() + w / 2, centre.y() + h / 2);
        path.lineTo(centre.x() - w / 2, centre.y() + h / 2);
    } else {
        path.moveTo(centre.x() - w / 2, centre.y() - h / 2);
        path.lineTo(centre.x() + w / 2, centre.y() - h / 2);
        path.lineTo(centre.x(), centre.y() + h / 2);
    }
    path.closeSubpath();
    p.fillPath(path, Renderer::color(color));
}

void drawSubRows(Banner &b, double textX, double maxW)
{
    using easing::outCubic;
    // A copy, so that the two plain lines can stand in as one pair when no pairs are listed: line1
    // comes in, line2 goes off. The card height likewise counts at least one row.
    std::vector<SubPair> pairs = b.data.subs;
    if (pairs.empty())
        pairs.push_back(SubPair{b.data.line1, 0, b.data.line2, 0});
    // Each half holds one name, which starts 32 units in, after the triangle. Taking off 44 leaves
    // a gap of 12 units before the next half.
    const double nameMax = maxW / 2 - 44 * b.k;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const SubPair &pair = pairs[i];
        // Each row starts 0.08 after the one above: row 2 begins at v = 0.56 and lands at 0.91.
        const double p = outCubic((b.v - (0.4 + 0.08 * double(i))) / 0.35);
        // The step of 46 units must match the height per row in drawSportsBanner. Two rows sit at
        // 86 and 132 in a card 192 units high.
        const double y = b.card.top() + (86 + 46 * double(i)) * b.k;
        slideIn(b, p, [&](double dx) {
            const double x = textX + dx;
            drawTriangle(b.dc.painter, QPointF(x + 12 * b.k, y), b.k, true, RGBA{0.25, 0.85, 0.4, 1});
            drawLine(b.dc, numbered(int(pair.inNumber), pair.inName), b.theme.boldFont, 34 * b.k,
                     b.theme.textColor, x + 32 * b.k, y, TextAlign::left, nameMax);
            drawTriangle(b.dc.painter, QPointF(x + maxW / 2 + 12 * b.k, y), b.k, false, RGBA{0.95, 0.25, 0.25, 1});
            drawLine(b.dc, numbered(int(pair.outNumber), pair.outName), b.theme.regularFont, 30 * b.k,
                     withAlpha(b.theme.textColor, b.theme.textColor.a * 0.8), x + maxW / 2 + 32 * b.k, y,
                     TextAlign::left, nameMax);
        });
    }
}

void drawTextColumn(Banner &b)
{
    using easing::outCubic;
    const double k = b.k;
    const double textX = b.card.left() + 160 * k;
    // The 410 units are the 160 left of the text plus 250 on the right, which keeps the text 30
    // clear of the 220 wide right column.
    const double maxW = b.card.width() - 410 * k;
    const RGBA ground = kindColor(b.data.kind, b.theme);

    const double t = outCubic((b.v - 0.3) / 0.3);
    // The tag is 46 units wider than its text, while the text may fill all but 30, so it shrinks
    // only once the tag is capped at maxW.
    const double tagW = std::min(maxW, textWidth(b.dc.renderer, b.data.title, b.theme.boldFont, 26 * k) + 46 * k);
    slideIn(b, t, [&](double dx) {
        const QRectF tag(textX + dx, b.card.top() + 18 * k, tagW, 40 * k);
        drawSlantedTag(b.dc, tag, 12 * k, ground, b.data.title, b.theme.boldFont, 26 * k, tagW - 30 * k);
    });

    if (b.data.kind == EventKind::substitution) {
        drawSubRows(b, textX, maxW);
        return;
    }
    slideIn(b, outCubic((b.v - 0.4) / 0.35), [&](double dx) {
        drawLine(b.dc, b.data.line1, b.theme.boldFont, 48 * k, b.theme.textColor, textX + dx,
                 b.card.top() + 88 * k, TextAlign::left, maxW);
    });
    slideIn(b, outCubic((b.v - 0.5) / 0.35), [&](double dx) {
        drawLine(b.dc, b.data.line2, b.theme.regularFont, 26 * k,
                 withAlpha(b.theme.textColor, b.theme.textColor.a * 0.75), textX + dx, b.card.top() + 128 * k,
                 TextAlign::left, maxW);
    });
}

void drawRightColumn(Banner &b)
{
    const double k = b.k;
    QPainter &p = b.dc.painter;
    const QRectF column(b.card.right() - 220 * k, b.card.top(), 220 * k, b.card.height());

    // The dividing rule only fades with the card. It is drawn before the pop scale is set, so it
    // doesn't grow with the minute and the pill.
    p.save();
    p.setOpacity(p.opacity() * 0.6 * b.alpha);
    QPen rule(QColor::fromRgbF(1, 1, 1, 0.15f));
    rule.setWidthF(std::max(1.2 * k, 1.0));
    p.setPen(rule);
    p.drawLine(QPointF(column.left(), b.card.top() + 22 * k), QPointF(column.left(), b.card.bottom() - 22 * k));
    p.restore();

    const double q = easing::outBack((b.v - 0.55) / 0.4);
    if (!(q > 0.001))
        return;
    p.save();
    scaleAbout(p, column.center(), q);
    p.setOpacity(p.opacity() * b.alpha);
    drawLine(b.dc, b.data.minute, b.theme.boldFont, 56 * k, b.theme.accentColor, column.center().x(),
             b.card.top() + 62 * k, TextAlign::center, 190 * k);
    const QString label = shownWithin(isGoal(b.data.kind) ? b.data.scoreline : shownLine(b.team.short_).toUpper(),
                                      6, 190 * k);
    // The cap of 190 units leaves 15 on either side of the column. The corner radius of 17 is half
    // the pill's height, which gives round ends.
    const double pillW = std::min(textWidth(b.dc.renderer, label, b.theme.boldFont, 24 * k) + 30 * k, 190 * k);
    const QRectF pill(column.center().x() - pillW / 2, b.card.top() + 100 * k, pillW, 34 * k);
    Renderer::fill(p, pill, RGBA{1, 1, 1, 0.12}, 17 * k);
    drawLine(b.dc, label, b.theme.boldFont, 24 * k, b.theme.textColor, pill.center().x(), pill.center().y(),
             TextAlign::center, pillW - 16 * k);
    p.restore();
}

QPainterPath cardPath(const QRectF &card, double radius)
{
    QPainterPath path;
    // A radius above half a side is cut down: a card 30 high with a radius of 22 gets 15.
    const double r = std::min({radius, card.width() / 2, card.height() / 2});
    path.addRoundedRect(card, r, r);
    return path;
}

void drawBottomBar(Banner &b)
{
    const double p = easing::outCubic((b.v - 0.35) / 0.55);
    const RGBA ground = kindColor(b.data.kind, b.theme);
    QPainter &painter = b.dc.painter;
    painter.save();
    // The clip lets the bar's ends follow the card's rounded corners; intersecting keeps whatever
    // clip the caller has set.
    painter.setClipPath(cardPath(b.card, 22 * b.k), Qt::IntersectClip);
    painter.setOpacity(painter.opacity() * b.alpha);
    // The gradient spans the whole card, not the grown part, so a point keeps its colour while the
    // bar lengthens to the right.
    QLinearGradient bar(b.card.left(), 0, b.card.right(), 0);
    bar.setColorAt(0, Renderer::color(ground));
    bar.setColorAt(1, Renderer::color(withAlpha(ground, 0)));
    painter.fillRect(QRectF(b.card.left(), b.card.bottom() - 5 * b.k, b.card.width() * p, 5 * b.k), bar);
    painter.restore();
}

// One band of light sweeps across a card that is being shown, not one on its way out.
void drawShine(Banner &b, const Fade &fade)
{
    if (fade.to < 1 || !(b.alpha > 0.001))
        return;
    // Seconds since 70% of the fade had passed; the sweep lasts one second. A fade starting at 10
    // with a duration of 0.5 has its shine from 10.35 to 11.35.
    const double s = b.dc.time - fade.start - 0.7 * fade.duration;
    if (!(s > 0 && s < 1))
        return;
    const QRectF &card = b.card;
    const double w = std::max(1.6 * card.height(), 80.0);
    // The band's centre travels from one band width left of the card to one right of it, so the
    // light enters and leaves without a jump.
    const double cx = card.left() - w + (card.width() + 2 * w) * s;
    QLinearGradient light(cx - w / 2, card.top(), cx + w / 2, card.bottom());
    light.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0));
    light.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0.32f));
    light.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    QPainter &p = b.dc.painter;
    p.save();
    p.setClipPath(cardPath(card, 22 * b.k), Qt::IntersectClip);
    p.setOpacity(p.opacity() * b.alpha);
    p.fillRect(card, light);
    p.restore();
}

} // namespace

void drawSportsBanner(DrawContext &dc, const GraphicsState &state)
{
    using namespace easing;
    const SportsState &sports = state.part<SportsState>();
    const double v = sports.banner.value(dc.time);
    if (!(v > Fade::shownThreshold) || !sports.bannerData)
        return;
    const SportsBanner &data = *sports.bannerData;
    const Match &match = *sports.match;
    const SportsTheme &theme = match.theme;
    const double k = dc.k;
    const Placement place = theme.placement(PlaceTarget::banner);

    QPainter &p = dc.painter;
    p.save();
    keepOffCrawl(dc, true);
    p.translate(dc.width * place.x, dc.height * place.y);
    p.scale(place.scale, place.scale);

    const double cardW = std::min(0.86 * dc.width, 1400 * k);
    const double rows = double(std::max<size_t>(data.subs.size(), 1));
    // In design units, three substitutions give 100 + 138 = 238; the other kinds are 156 high.
    const double cardH = (data.kind == EventKind::substitution ? 100 + 46 * rows : 156) * k;
    // Settled, the card stands whole inside the safe area.
    keepPlacedInside(p, QRectF(-cardW / 2, -cardH / 2, cardW, cardH), safeArea(state, dc.width, dc.height, dc.time));
    // Both the rise and the alpha below are complete at v = 0.4, since 2.5 * 0.4 = 1.
    const double e = outCubic(v / 0.4);
    Banner b{dc, data, match.team(data.side), theme, QRectF(-cardW / 2, -cardH / 2, cardW, cardH), v,
             std::min(2.5 * v, 1.0), k};
    // The rise comes after the safe area correction, which therefore works on the resting card and
    // doesn't shift while the card moves.
    p.translate(0, 50 * k * (1 - e));
    p.save();
    scaleAbout(p, QPointF(0, 0), 0.96 + 0.04 * e);

    // While a goal is being shown the glow swings between 0.1 and 0.8 of the card's alpha, about
    // once every 1.6 seconds.
    const double glowAmount =
        isGoal(data.kind) && sports.banner.to >= 1 ? b.alpha * (0.45 + 0.35 * std::sin(4 * dc.time)) : 0;
    std::optional<Renderer::GlassGlow> glow;
    if (glowAmount > 0)
        glow = Renderer::GlassGlow{b.team.primary, glowAmount};
    dc.renderer.glass(p, b.card, 22 * k, theme.panelColor, k, b.alpha, glow, true);

    drawBadge(b);
    drawTextColumn(b);
    drawRightColumn(b);
    drawBottomBar(b);
    p.restore();
    drawShine(b, sports.banner);
    p.restore();
}

} // namespace tvx
