/*
 * Plays the goal animation on the scoring side's half of the score card, driven only by the
 * seconds `e` since the goal animation's start. A panel in the team's colour wipes across the
 * half, and a word slides in, rests and slides out over it, each "O" drawn as a rolling ball. The
 * word is fitted before it is drawn: measured per letter, shrunk, then cut if still too wide. The
 * letter list and the list of slot widths must match entry for entry throughout.
 */
#include "football/drawing/ScorebugGoal.h"

#include "football/SportsState.h"
#include "football/drawing/Easing.h"
#include "football/drawing/FootballPaint.h"
#include "football/drawing/TextBoxes.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tvx {

namespace {

// Seconds the animation stays active. The word is gone at 2.1 and the panel at 2.4, so nothing is
// cut short.
constexpr double passLength = 2.6;

// Matches the plain capital only; a small or accented o is drawn as a letter.
bool isBall(const QString &c)
{
    return c == QLatin1String("O");
}

// One width per letter, in order. A ball takes a fixed 0.62 of the size, as in cutLetters; the two
// must agree or a cut word would miss its room.
std::vector<double> widths(Renderer &renderer, const QStringList &letters, const QString &font, double size)
{
    std::vector<double> out;
    out.reserve(letters.size());
    for (const QString &c : letters)
        out.push_back(isBall(c) ? 0.62 * size : textWidth(renderer, c, font, size));
    return out;
}

double total(const std::vector<double> &slotWidths, double spacing)
{
    double sum = 0;
    for (double w : slotWidths)
        sum += w;
    // The empty case is handled apart because size() is unsigned and size() - 1 would wrap. Five
    // widths of 10 with spacing 2 make 58.
    return slotWidths.empty() ? 0 : sum + spacing * double(slotWidths.size() - 1);
}

void drawPanel(DrawContext &dc, const QRectF &cap, const QRectF &halfRect, Side side, const Team &team, double u,
               double e, double alpha)
{
    using easing::outCubic;
    const double w = halfRect.width();
    const double pIn = outCubic(e / 0.3);
    const double pOut = outCubic((e - 2.05) / 0.35);
    // The panel grows from the card's outer edge in 0.3 s, and from 2.05 to 2.4 its outer edge
    // follows to the middle. Home therefore wipes left to right and away right to left.
    const double from = side == Side::home ? halfRect.left() + pOut * w : halfRect.right() - pIn * w;
    const double to = side == Side::home ? halfRect.left() + pIn * w : halfRect.right() - pOut * w;
    if (!(to - from > 0.5))
        return;
    QPainter &p = dc.painter;
    p.save();
    QPainterPath outline;
    const double r = std::min({0.32 * cap.height(), cap.width() / 2, cap.height() / 2});
    outline.addRoundedRect(cap, r, r);
    // The rounded card outline and the wipe's rectangle are intersected, so the panel keeps the
    // card's corners while its moving edge stays straight.
    p.setClipPath(outline, Qt::IntersectClip);
    p.setClipRect(QRectF(from, halfRect.top(), to - from, halfRect.height()), Qt::IntersectClip);
    const double widen = 0.32 * cap.height();
    // The glass is drawn wider than the half, so its own side edges fall outside the clip and
    // don't show at the card's middle.
    dc.renderer.glass(p, halfRect.adjusted(-widen, 0, widen, 0), 0, withAlpha(team.primary, 1), u, alpha, false);
    p.setOpacity(p.opacity() * alpha);
    Renderer::fill(p, QRectF(halfRect.left(), halfRect.bottom() - 5 * u, w, 5 * u), team.tertiary);
    p.restore();
}

void drawBall(QPainter &p, QPointF centre, double slot, const Team &team, double theta)
{
    const double r = 0.46 * slot;
    QPen ring(Renderer::color(team.secondary));
    ring.setWidthF(std::max(0.34 * r, 1.0));
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    // The ring's pen is 0.34 r wide, so a path at 0.83 r puts its outer edge at r. Only the
    // 1-pixel minimum for tiny balls departs from this.
    const double ringR = r - 0.17 * r;
    p.drawEllipse(centre, ringR, ringR);
    p.setPen(Qt::NoPen);
    p.setBrush(Renderer::color(team.tertiary));
    const double dot = 0.2 * r;
    // The dot circles at half the radius; its changing angle is what makes the ball seem to roll.
    p.drawEllipse(QPointF(centre.x() + 0.5 * r * std::cos(theta), centre.y() + 0.5 * r * std::sin(theta)), dot, dot);
}

// The letters that, with "…", take at most `room`.
QStringList cutLetters(Renderer &renderer, const QStringList &letters, const QString &font, double size,
                       double spacing, double room)
{
    const QString ellipsis = QStringLiteral("…");
    // The ellipsis is paid for first, and each kept letter brings one spacing, which adds up to
    // what total() gives for the result. With room 100, an ellipsis of 20, letters of 30 and
    // spacing 2, two letters stay (84). If not even one fits, the ellipsis stands alone.
    double used = textWidth(renderer, ellipsis, font, size);
    QStringList kept;
    for (const QString &c : letters) {
        const double w = (isBall(c) ? 0.62 * size : textWidth(renderer, c, font, size)) + spacing;
        if (used + w > room)
            break;
        used += w;
        kept << c;
    }
    return kept << ellipsis;
}

// The word as one line where it shows, for a check of what lands where.
void noteWord(DrawContext &dc, const QString &word, const QString &font, double size, const QRectF &slot,
              const QRectF &inside)
{
    // Notes are taken only when asked for and when the word is visible at all.
    if (!notingLines() || !(dc.painter.opacity() > 0.001))
        return;
    TextBox box = lineBox(dc, word, font, size, slot.left(), slot.center().y(), TextAlign::left, true);
    // The measured line's width is replaced by the slot's, since the letters are spaced out one by
    // one, and both boxes are cut to the half just as the painting is.
    box.box = QRectF(slot.left(), box.box.top(), slot.width(), box.box.height()).intersected(inside);
    box.ink = box.ink.intersected(inside);
    if (!box.box.isEmpty())
        noteBox(box);
}

} // namespace

void drawScorebugGoal(DrawContext &dc, const QRectF &cap, double half, double h, double u, const Match &match,
                      const GraphicsState &state, double alpha)
{
    using namespace easing;
    const SportsState &sports = state.part<SportsState>();
    const SportsTheme &theme = match.theme;
    const double e = dc.time - sports.goalAnimStart;
    if (theme.goalStyle != GoalAnimStyle::scorebug || !(e >= 0 && e < passLength) || !(alpha > 0.01))
        return;
    const Side side = sports.goalAnimSide;
    const Team &team = match.team(side);
    const QRectF halfRect = side == Side::home ? QRectF(cap.left(), cap.top(), half, h)
                                               : QRectF(cap.right() - half, cap.top(), half, h);
    drawPanel(dc, cap, halfRect, side, team, u, e, alpha);

    // The word stands on the scoring side's half: shrunk to fit it, to no
    // less than half its size nor the picture's floor, and past that its
    // last letters give way to "…".
    QStringList letters =
        characters(theme.goalText.isEmpty() ? QStringLiteral("GOOOL") : goalWord(theme.goalText));
    // Leaves 4 units free at each end of the centred word.
    const double room = half - 8 * u;
    const double spacing = 2 * u;
    double size = 0.8 * h;
    std::vector<double> slotWidths = widths(dc.renderer, letters, theme.boldFont, size);
    double wordW = total(slotWidths, spacing);
    if (wordW > room) {
        size = std::max(size * room / wordW, std::max(0.4 * h, pictureFloor(dc)));
        slotWidths = widths(dc.renderer, letters, theme.boldFont, size);
        wordW = total(slotWidths, spacing);
    }
    if (wordW > room) {
        letters = cutLetters(dc.renderer, letters, theme.boldFont, size, spacing, room);
        // Measured again after each change of size or letters, because the drawing loop reads
        // slotWidths by the letter's index.
        slotWidths = widths(dc.renderer, letters, theme.boldFont, size);
        wordW = total(slotWidths, spacing);
    }

    // Fades in from 0.12 to 0.3 s and out from 1.9 to 2.1 s, while the word is moving.
    const double wordAlpha = alpha * clamp01((e - 0.12) / 0.18) * (1 - clamp01((e - 1.9) / 0.2));
    if (!(wordAlpha > 0.01))
        return;
    const double q = clamp01((e - 1.65) / 0.4);
    const double rest = halfRect.center().x() - wordW / 2;
    // The word comes from 0.9 of the half's width to the left, rests from 0.6 s, and leaves to the
    // right from 1.65 s, slowly at first because q is squared. For a half of 200 pixels it starts
    // 180 left of its rest and ends 260 right of it.
    double x = rest - 0.9 * half * (1 - outCubic((e - 0.12) / 0.48)) + 1.3 * half * q * q;
    QPainter &p = dc.painter;
    p.save();
    p.setOpacity(p.opacity() * wordAlpha);
    // It comes and goes at its half's edges, never over the other side's
    // score or the clock box.
    const QRectF inside(halfRect.left(), 0, halfRect.width(), dc.height);
    p.setClipRect(inside, Qt::IntersectClip);
    noteWord(dc, letters.join(QString()), theme.boldFont, size, QRectF(x, halfRect.top(), wordW, h), inside);
    // A margin of one letter size on every side leaves room for the shadow and the letters' wave.
    const QRectF bounds(x - size, halfRect.top() - size, wordW + 2 * size, halfRect.height() + 2 * size);
    drawWithShadow(p, bounds, Shadow{0, 2 * u, 6 * u, RGBA{0, 0, 0, 0.6}}, [&](QPainter &target) {
        double cx = x;
        for (qsizetype i = 0; i < letters.size(); ++i) {
            const double w = slotWidths[size_t(i)];
            // Each letter bobs by up to 0.05 h, 0.9 radians behind its neighbour, so a wave runs
            // through the word; it dies out as the word leaves.
            const QPointF centre(cx + w / 2, halfRect.center().y()
                                                 + 0.05 * h * std::sin(9 * e + 0.9 * double(i)) * (1 - q * q));
            if (isBall(letters[i]))
                drawBall(target, centre, w, team, 10 * e + double(i));
            else
                drawText(dc.renderer, target, letters[i], theme.boldFont, size, readableOn(team.primary, team.secondary),
                         centre.x(), centre.y(),
                         TextAlign::center, 0, true);
            cx += w + spacing;
        }
    });
    p.restore();
}

} // namespace tvx
