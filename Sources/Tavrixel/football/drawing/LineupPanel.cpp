#include "football/drawing/LineupPanel.h"

#include "football/drawing/Crest.h"
#include "football/drawing/Easing.h"
#include "football/drawing/FootballPaint.h"
#include "football/drawing/PanelFrame.h"
#include "football/drawing/Shirt.h"
#include "football/drawing/SportsLayers.h"
#include "football/drawing/TextBoxes.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/SafeArea.h"
#include "graphics/renderer/TextLines.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <atomic>
#include <cmath>

// One team presented on a full screen: crest, "ESCALAÇÃO", coach and bench
// on the left, its name over a pitch in perspective with the starters as
// shirts on their spots, and the formation badge; in a frame taller than
// wide, the same parts stacked (drawTallLineup).
namespace tvx {

namespace {

std::atomic<std::uint64_t> pitchPaints{0};

// The crest's centre and its glow's reach, design units.
constexpr QPointF crestCentre(305, 215);
constexpr double glowRadius = 246.5;
// Where the wide frame's parts ink at rest: from the title tag's left to the
// formation tag's right, from the top of the crest's glow to the tag's foot.
constexpr QRectF wideInk(QPointF(40, crestCentre.y() - glowRadius), QPointF(1892, 1052));

struct Lineup {
    DrawContext &dc;
    const Match &match;
    const Team &team;
    double k;
    double x0;  // design units
    double f;
    double A;
    QPointF at(double x, double y) const { return QPointF((x0 + x) * k, y * k); }
    QRectF rect(double x, double y, double w, double h) const { return QRectF((x0 + x) * k, y * k, w * k, h * k); }
};

// Runs `draw` at the painter's opacity times `alpha` when that shows.
template <typename Draw>
void atAlpha(QPainter &p, double alpha, Draw &&draw)
{
    if (!(alpha > 0.001))
        return;
    p.save();
    p.setOpacity(p.opacity() * alpha);
    draw();
    p.restore();
}

void drawCrestAndGlow(Lineup &l)
{
    using namespace easing;
    QPainter &p = l.dc.painter;
    const QPointF c = l.at(crestCentre.x(), crestCentre.y());
    const double pr = (l.f - 0.05) / 0.3;
    drawGlow(l.dc, c, glowRadius * l.k, l.team.primary, l.A * clamp01(pr));
    const double s = outBack(pr);
    if (s > 0.001 && l.A > 0.001) {
        p.save();
        scaleAbout(p, c, s);
        drawCrest(l.dc, l.team, l.rect(160, 70, 290, 290), l.k, l.A);
        p.restore();
    }
}

// The labels over the dark left column: the team's third colour when it
// reads there.
RGBA labelColor(const Lineup &l)
{
    return readableOn(RGBA{0, 0, 0, 1}, l.team.tertiary);
}

void drawTitleTag(Lineup &l)
{
    const double e = easing::outCubic(4 * (l.f - 0.15));
    QPainter &p = l.dc.painter;
    atAlpha(p, l.A * e, [&] {
        const QRectF r = l.rect(40 - 300 * (1 - e), 390, 470, 74);
        p.fillPath(slantedPath(r, 22 * l.k), Renderer::color(l.team.tertiary));
        drawLine(l.dc, QStringLiteral("ESCALAÇÃO"), l.match.theme.boldFont, 52 * l.k,
                 readableOn(l.team.tertiary, l.team.primary), r.center().x(),
                 r.center().y(), TextAlign::center, 0, true);
    });
}

// A label over the left column whose line ends at `bottom` (design y),
// however far the picture's floor has raised it.
void drawLabel(Lineup &l, const QString &text, double size, double x, double bottom)
{
    const double drawn = footballLine(l.dc, text, l.match.theme.boldFont, size * l.k, 0).size;
    drawLine(l.dc, text, l.match.theme.boldFont, drawn, labelColor(l), (l.x0 + x) * l.k, bottom * l.k - 0.6 * drawn,
             TextAlign::left, 0, true);
}

// Returns where the bench starts (design y).
double drawCoach(Lineup &l)
{
    if (l.team.coach.isEmpty())
        return 500;
    const double e = easing::outCubic(4 * (l.f - 0.2));
    const SportsTheme &theme = l.match.theme;
    QPainter &p = l.dc.painter;
    atAlpha(p, l.A * e, [&] {
        drawLabel(l, QStringLiteral("TÉCNICO"), 26, 100, 530);
        const QRectF box = l.rect(70 - 60 * (1 - e), 534, 440, 54);
        l.dc.renderer.glass(p, box, 8 * l.k, withAlpha(l.team.primary, 0.55), l.k, 1, false);
        drawLine(l.dc, shownLine(l.team.coach).toUpper(), theme.boldFont, 32 * l.k,
                 readableOn(l.team.primary, theme.textColor), box.left() + 24 * l.k, box.center().y(),
                 TextAlign::left, box.width() - 40 * l.k, false, 20 * l.k);
    });
    return 610;
}

void drawBench(Lineup &l, double top)
{
    const std::vector<Player> bench = l.team.reserves();
    if (bench.empty())
        return;
    const SportsTheme &theme = l.match.theme;
    QPainter &p = l.dc.painter;
    const double k = l.k;
    atAlpha(p, l.A * easing::outCubic((l.f - 0.25) / 0.2), [&] {
        drawLabel(l, QStringLiteral("BANCO DE RESERVAS"), 28, 80, top + 33);
    });
    const double y0 = top + 40;
    // The shirt number, at 0.6 of a row, stays at the picture's floor.
    const ListFit fit = fitList(int(bench.size()), 40, 1040 - y0, pictureFloor(l.dc) / k / 0.6);
    const double rh = fit.pitch;
    for (int i = 0; i < fit.shown; ++i) {
        const double e = rowP(l.f, i, 0.28);
        atAlpha(p, l.A * e, [&] {
            const QRectF r = l.rect(70 - 80 * (1 - e), y0 + rh * i + 2, 430, rh - 4);
            Renderer::fill(p, r, RGBA{0, 0, 0, 0.35}, 4 * k);
            if (fit.hidden > 0 && i == fit.shown - 1) {
                drawLine(l.dc, moreRowsText(fit.hidden), theme.boldFont, 0.62 * rh * k, theme.textColor,
                         r.left() + 76 * k, r.center().y(), TextAlign::left);
                return;
            }
            const Player &player = bench[size_t(i)];
            p.fillPath(slantedPath(QRectF(r.left(), r.top(), 58 * k, r.height()), 8 * k),
                       Renderer::color(withAlpha(l.team.primary, 0.9)));
            drawLine(l.dc, player.number >= 1 ? QString::number(player.number) : QStringLiteral("–"), theme.boldFont,
                     0.6 * rh * k, readableOn(l.team.primary, l.team.tertiary), r.left() + 29 * k, r.center().y(),
                     TextAlign::center, 0, true);
            drawLine(l.dc, shownLine(player.name).toUpper(), theme.boldFont, 0.62 * rh * k, theme.textColor,
                     r.left() + 76 * k, r.center().y(), TextAlign::left, r.width() - 90 * k, false,
                     0.6 * 0.62 * rh * k);
        });
    }
}

void drawTeamName(Lineup &l)
{
    const double e = easing::outCubic((l.f - 0.1) / 0.3);
    const SportsTheme &theme = l.match.theme;
    atAlpha(l.dc.painter, l.A * e, [&] {
        // Shrunk to a third to fit; past that cut with "…".
        const FittedLine name =
            footballLine(l.dc, shownLine(l.team.name).toUpper(), theme.boldFont, 120 * l.k, 1180 * l.k, 40 * l.k);
        drawShadowedText(l.dc, name.text, theme.boldFont, name.size, theme.textColor, l.at(1240 + 200 * (1 - e), 120),
                         Shadow{0, 6 * l.k, 18 * l.k, RGBA{0, 0, 0, 0.6}});
    });
}

QString keyNumber(double v)
{
    QString s = QString::number(v, 'g', 15);
    if (!s.contains('.') && !s.contains('e'))
        s += QStringLiteral(".0");
    return s;
}

void paintPitch(QPainter &p, double xp, double k, const RGBA &primary)
{
    ++pitchPaints;
    auto P = [&](double u, double v) {
        const double hw = (610 - 150 * v) * k;
        return QPointF(xp - hw + 2 * hw * u, (1030 - 790 * v) * k);
    };
    QPainterPath outline(P(0, 0));
    outline.lineTo(P(1, 0));
    outline.lineTo(P(1, 1));
    outline.lineTo(P(0, 1));
    outline.closeSubpath();
    p.fillPath(outline, Renderer::color(RGBA{primary.r * 0.32, primary.g * 0.32, primary.b * 0.32, 0.62}));

    p.save();
    p.setClipPath(outline);
    QPainterPath stripes;
    for (int i = 0; i < 10; i += 2) {
        const double v0 = i / 10.0, v1 = (i + 1) / 10.0;
        const double ya = std::round(P(0, v0).y()), yb = std::round(P(0, v1).y());
        QPainterPath band(QPointF(P(0, v0).x(), ya));
        band.lineTo(P(1, v0).x(), ya);
        band.lineTo(P(1, v1).x(), yb);
        band.lineTo(P(0, v1).x(), yb);
        band.closeSubpath();
        stripes.addPath(band);
    }
    p.fillPath(stripes, QColor::fromRgbF(1, 1, 1, 0.05f));
    p.restore();

    QPen pen(QColor::fromRgbF(1, 1, 1, 0.5f));
    pen.setWidthF(3 * k);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    QPainterPath marks;
    auto polyline = [&](std::initializer_list<std::pair<double, double>> points) {
        bool first = true;
        for (auto [u, v] : points) {
            if (first)
                marks.moveTo(P(u, v));
            else
                marks.lineTo(P(u, v));
            first = false;
        }
    };
    polyline({{0, 0.5}, {1, 0.5}});
    polyline({{0.2, 0}, {0.2, 0.16}, {0.8, 0.16}, {0.8, 0}});
    polyline({{0.2, 1}, {0.2, 0.84}, {0.8, 0.84}, {0.8, 1}});
    polyline({{0.36, 0}, {0.36, 0.06}, {0.64, 0.06}, {0.64, 0}});
    polyline({{0.36, 1}, {0.36, 0.94}, {0.64, 0.94}, {0.64, 1}});
    p.drawPath(marks);
    const double r = 0.13 * (610 + 460) * k;
    const double cy = P(0.5, 0.5).y();
    p.drawEllipse(QRectF(xp - r, cy - 0.42 * r, 2 * r, 0.84 * r));
}

void drawPitch(Lineup &l)
{
    const double k = l.k;
    const double xp = (l.x0 + 1240) * k;
    const double m = std::ceil(6 * k);
    const double ox = std::floor(xp - 610 * k) - m;
    const double oy = std::floor(240 * k) - m;
    const QSizeF size(std::ceil(1220 * k) + 2 * m + 1, std::ceil(790 * k) + 2 * m + 1);
    const RGBA &c = l.team.primary;
    const QString key = "pitch|" + QString::number(qint64(k * 1000)) + '|' + keyNumber(ox) + '|' + keyNumber(oy) + '|'
        + keyNumber(c.r) + ',' + keyNumber(c.g) + ',' + keyNumber(c.b);
    const QImage image = l.dc.renderer.layerImage(key, size, [&](QPainter &q) {
        q.translate(-ox, -oy);
        paintPitch(q, xp, k, c);
    });
    const double alpha = easing::outCubic((l.f - 0.15) / 0.3) * l.A;
    if (!image.isNull())
        atAlpha(l.dc.painter, alpha, [&] { drawPicture(l.dc.painter, QPointF(ox, oy), image); });
}

// The widest plate each spot may take (design units): the room to its
// nearest neighbour on the same line, less a gap.
std::vector<double> plateSlots(double x0, const std::vector<LineupSpot> &spots)
{
    std::vector<double> widest(spots.size(), 440);
    for (size_t i = 0; i < spots.size(); ++i)
        for (size_t j = 0; j < spots.size(); ++j)
            if (j != i && spots[j].v == spots[i].v)
                widest[i] = std::min(widest[i], std::abs(pitchPoint(x0, spots[j].u, spots[j].v).x()
                                                       - pitchPoint(x0, spots[i].u, spots[i].v).x()) - 10);
    return widest;
}

void drawPlayers(Lineup &l)
{
    using namespace easing;
    const SportsTheme &theme = l.match.theme;
    QPainter &p = l.dc.painter;
    const double k = l.k;
    const std::vector<LineupSpot> spots = lineupSpots(l.team);
    const std::vector<double> widest = plateSlots(l.x0, spots);
    for (size_t i = 0; i < spots.size(); ++i) {
        const LineupSpot &spot = spots[i];
        const QPointF pt = pitchPoint(l.x0, spot.u, spot.v);
        const double sigma = 1 - 0.18 * spot.v;
        const double sw = 118 * sigma;
        const QPointF centre(pt.x() * k, (pt.y() - 30 * sigma) * k);
        const double s = outBack((l.f - (0.35 + 0.04 * double(i))) / 0.25);
        if (s > 0.001) {
            const double least = pictureFloor(l.dc);
            p.save();
            scaleAbout(p, centre, s);
            drawShirt(l.dc, centre, sw * k, l.team, spot.player, spot.keeper, k, l.A, l.match, least);
            p.restore();
        }
        const double q = outCubic((l.f - (0.45 + 0.04 * double(i))) / 0.25);
        atAlpha(p, l.A * q, [&] {
            // The plate grows with a name the picture's floor raises.
            const double fs = std::max(24 * sigma, pictureFloor(l.dc) / k);
            // Measured only as far as the widest plate shows it at the smallest size.
            const QString name = shownWithin(shownLine(spot.player.name).toUpper(), 0.6 * fs * k, widest[i] * k);
            const double tw = textWidth(l.dc.renderer, name, theme.boldFont, fs * k) / k;
            const double pw = std::min(std::max(tw + 26, 0.9 * sw), widest[i]);
            const QRectF plate((pt.x() - pw / 2) * k, (pt.y() - 30 * sigma + sw / 2 + 2 + 12 * (1 - q)) * k, pw * k,
                               std::max(34 * sigma, 1.4 * fs) * k);
            Renderer::fill(p, plate, RGBA{0.02, 0.02, 0.04, 0.82}, 4 * k);
            Renderer::fill(p, QRectF(plate.left(), plate.bottom() - 3 * k, plate.width(), 3 * k), l.team.tertiary);
            drawLine(l.dc, name, theme.boldFont, fs * k, theme.textColor, plate.center().x(),
                     plate.center().y() - 1 * k, TextAlign::center, plate.width() - 12 * k, false, 0.6 * fs * k);
        });
    }
}

void drawFormation(Lineup &l)
{
    if (l.team.formation.isEmpty())
        return;
    const double e = easing::outCubic((l.f - 0.8) / 0.2);
    const SportsTheme &theme = l.match.theme;
    QPainter &p = l.dc.painter;
    atAlpha(p, l.A * e, [&] {
        // A label the picture's floor raises grows the tag upwards, and
        // gives up its spacing.
        const double labelSize = footballLine(l.dc, QString(), theme.boldFont, 16 * l.k, 0).size;
        const QString label = labelSize > 16 * l.k ? QStringLiteral("FORMAÇÃO") : QStringLiteral("F O R M A Ç Ã O");
        const double grow = 1.3 * std::max(labelSize / l.k - 16, 0.0);
        // The tag widens leftwards as far as the label needs.
        const double wide =
            std::max(270.0, textWidth(l.dc.renderer, label, theme.boldFont, labelSize) / l.k + 70 + 2);
        const QRectF r = l.rect(1890 - wide + 120 * (1 - e), 960 - grow, wide, 92 + grow);
        p.fillPath(slantedPath(r, 26 * l.k), Renderer::color(l.team.tertiary));
        const RGBA ink = readableOn(l.team.tertiary, l.team.primary);
        drawLine(l.dc, shownLine(l.team.formation), theme.boldFont, 46 * l.k, ink, r.center().x() + 6 * l.k,
                 r.top() + 36 * l.k, TextAlign::center, r.width() - 70 * l.k, true, 28 * l.k);
        drawLine(l.dc, label, theme.boldFont, labelSize, ink, r.center().x() + 6 * l.k,
                 r.bottom() - 18 * l.k - 0.65 * (labelSize - 16 * l.k), TextAlign::center, r.width() - 70 * l.k,
                 false, labelSize);
    });
}

} // namespace

std::vector<LineupSpot> lineupSpots(const Team &team)
{
    const Team::FieldLayout layout = team.fieldLayout();
    std::vector<LineupSpot> spots;
    if (layout.keeper)
        spots.push_back({*layout.keeper, true, 0.5, 0.09});
    const size_t lines = layout.lines.size();
    for (size_t l = 0; l < lines; ++l) {
        const double v = lines == 1 ? 0.6 : 0.3 + 0.56 * double(l) / double(lines - 1);
        const auto &line = layout.lines[l];
        for (size_t j = 0; j < line.size(); ++j)
            spots.push_back({line[j], false, 0.08 + 0.84 * double(j + 1) / double(line.size() + 1), v});
    }
    return spots;
}

QPointF pitchPoint(double x0, double u, double v)
{
    const double hw = 610 - 150 * v;
    return QPointF(x0 + 1240 - hw + 2 * hw * u, 1030 - 790 * v);
}

std::uint64_t pitchPaintCount()
{
    return pitchPaints.load();
}

namespace {

// A frame taller than wide: the crest, the title and the coach on top, the
// pitch with its names under them, the bench at the foot, each part drawn
// as the wide frame's and moved and scaled onto a canvas 1080 units wide,
// which keeps to the safe area.
void drawTallLineup(DrawContext &dc, const Match &match, const Team &team, double f)
{
    const double k = dc.k;
    const double unit = dc.width / 1080;
    const double height = 1740;
    QPainter &p = dc.painter;
    const QRectF canvas(0, (dc.height - height * unit) / 2, dc.width, height * unit);
    // The crest's part, its glow rising above the canvas, which is kept inside too.
    const QPointF crestFrom(40, 60);
    const double crestScale = 0.8;
    const double glowTop = std::min(0.0, (crestCentre.y() - glowRadius - crestFrom.y()) * crestScale);
    keepPlacedInside(p, canvas.adjusted(0, glowTop * unit, 0, 0), dc.safeArea);
    Lineup l{dc, match, team, k, 0, f, contentAlpha(f)};
    // Draws the wide frame's part from `from` (design units) at `to` on the
    // canvas, `scale` canvas units to a design unit.
    const auto part = [&](QPointF from, QPointF to, double scale, const auto &draw) {
        p.save();
        p.translate(canvas.left() + to.x() * unit, canvas.top() + to.y() * unit);
        p.scale(scale * unit / k, scale * unit / k);
        p.translate(-from.x() * k, -from.y() * k);
        draw();
        p.restore();
    };
    part(crestFrom, {20, 0}, crestScale, [&] {
        drawCrestAndGlow(l);
        drawTitleTag(l);
    });
    double benchTop = 500;
    part({60, 495}, {440, 110}, 1.2, [&] { benchTop = drawCoach(l); });
    part({620, 50}, {20, 330}, 0.8125, [&] {
        drawTeamName(l);
        drawPitch(l);
        drawPlayers(l);
        drawFormation(l);
    });
    // The bench's rows end at 1040 design units, from wherever the coach left them.
    const double benchScale = std::min(1.2, 560 / (1045 - benchTop));
    part({60, benchTop}, {(1080 - 450 * benchScale) / 2, 1170}, benchScale, [&] { drawBench(l, benchTop); });
}

} // namespace

void drawLineup(DrawContext &dc, const Match &match, Side side, double f)
{
    const double k = dc.k;
    const Team &team = side == Side::home ? match.home : match.away;
    if (dc.height > dc.width && !dc.safeArea.isEmpty()) {
        drawTallLineup(dc, match, team, f);
        return;
    }
    // Made for the whole frame, it shrinks into the safe area, clear of the crawl.
    const double x0 = (dc.width - 1920 * k) / 2 / k;
    keepPlacedInside(dc.painter, QRectF((x0 + wideInk.left()) * k, wideInk.top() * k, wideInk.width() * k,
                                        wideInk.height() * k),
                     dc.safeArea);
    Lineup l{dc, match, team, k, x0, f, contentAlpha(f)};
    drawCrestAndGlow(l);
    drawTitleTag(l);
    drawBench(l, drawCoach(l));
    drawTeamName(l);
    drawPitch(l);
    drawPlayers(l);
    drawFormation(l);
}

} // namespace tvx
