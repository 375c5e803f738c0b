/*
 * Draws named line symbols as vector paths and serves them as icons. A static table pairs names
 * with drawing functions and is copied once into a map. drawSymbol looks a name up, moves and
 * scales the painter so that the 24 x 24 grid fills the centred square of the target box, and
 * hands the drawing a Pen. An icon from symbol() keeps only a name and a colour; its engine goes
 * through drawSymbol for every paint, so the shapes are drawn anew at the size asked for. An
 * unknown name draws nothing.
 */
#include "widgets/Symbols.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>
#include <map>

namespace tvx {

namespace {

// Every symbol is drawn on a 24 x 24 grid with one pen, 2 units wide.
struct Pen {
    // Only a reference: a Pen must not outlive the painter it was made for, and all it draws lands
    // in that painter's current transform.
    QPainter &p;
    QColor color;

    void stroke(const QPainterPath &path) const
    {
        p.setBrush(Qt::NoBrush);
        // The width is in grid units and scales with the painter: in a 48-pixel box a line is 4
        // pixels wide. Round caps reach 1 unit past both ends, which the coordinates below have to
        // allow for.
        p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
    void fill(const QPainterPath &path) const
    {
        // Without a pen a filled shape ends at its path, while a stroked one reaches 1 unit beyond
        // it. Both methods set pen and brush themselves, so they can be called in any order.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(path);
    }
    void line(double x1, double y1, double x2, double y2) const
    {
        QPainterPath path;
        path.moveTo(x1, y1);
        path.lineTo(x2, y2);
        stroke(path);
    }
    void rect(double x, double y, double w, double h, double r) const
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(x, y, w, h), r, r);
        stroke(path);
    }
    void fillRect(double x, double y, double w, double h, double r) const
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(x, y, w, h), r, r);
        fill(path);
    }
    void circle(double cx, double cy, double r) const
    {
        QPainterPath path;
        path.addEllipse(QPointF(cx, cy), r, r);
        stroke(path);
    }
    void dot(double cx, double cy, double r) const
    {
        QPainterPath path;
        path.addEllipse(QPointF(cx, cy), r, r);
        fill(path);
    }
};

using Drawing = std::function<void(const Pen &)>;

// An open run of straight lines through `points`.
QPainterPath through(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF &pt : points) {
        // The first point has to be a move: a fresh QPainterPath starts at (0, 0), and a line from
        // there would be drawn too.
        first ? path.moveTo(pt) : path.lineTo(pt);
        first = false;
    }
    return path;
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path = through(points);
    // Adds the last side, so the first point is not listed again, and a stroke gets a joined
    // corner there instead of two caps.
    path.closeSubpath();
    return path;
}

// Adds the arc of the ellipse in `box` from `start` degrees over `sweep`, on its own.
void arc(QPainterPath &path, const QRectF &box, double start, double sweep)
{
    // arcTo alone would first draw a line from the current point to the start of the arc, tying
    // together separate arcs in one path. Angles are in degrees, counter-clockwise from three
    // o'clock; a negative sweep runs clockwise.
    path.arcMoveTo(box, start);
    path.arcTo(box, start, sweep);
}

// An almond outline with its pupil.
void eye(const Pen &s)
{
    QPainterPath lid;
    lid.moveTo(2.5, 12);
    // The control points lie 6.5 units off the axis and the curve reaches three quarters of that,
    // so the lid spans y 7.125 to 16.875 and leaves room around the pupil of radius 3.
    lid.cubicTo(6, 5.5, 18, 5.5, 21.5, 12);
    lid.cubicTo(18, 18.5, 6, 18.5, 2.5, 12);
    s.stroke(lid);
    s.dot(12, 12, 3);
}

void sliders(const Pen &s, bool vertical)
{
    // Knob positions along the tracks, which run from 4 to 20: a y when vertical, an x when
    // horizontal.
    const double knobs[3] = {8, 15, 11};
    for (int i = 0; i < 3; ++i) {
        // Tracks at 6, 12 and 18. A knob is 5.2 units across, less than the spacing of 6, so
        // neighbours cannot touch.
        const double at = 6 + i * 6;
        if (vertical) {
            s.line(at, 4, at, 20);
            s.dot(at, knobs[i], 2.6);
        } else {
            s.line(4, at, 20, at);
            s.dot(knobs[i], at, 2.6);
        }
    }
}

// A circle with one meridian and the equator.
void globe(const Pen &s)
{
    s.circle(12, 12, 9);
    QPainterPath meridian;
    // Same centre and same vertical radius as the circle, so the meridian meets it at (12, 3) and
    // (12, 21).
    meridian.addEllipse(QPointF(12, 12), 4, 9);
    s.stroke(meridian);
    s.line(3, 12, 21, 12);
}

// A round arrow with a short "10" inside: back turns left, forward right.
void skipTen(const Pen &s, bool forward)
{
    QPainterPath ring;
    // Forward runs counter-clockwise from 110 to 400 degrees, which is 40, and leaves a gap from
    // 40 to 110. Back is its mirror image: clockwise from 70 to -220, which is 140, with the gap
    // from 70 to 140.
    arc(ring, QRectF(3.5, 3.5, 17, 17), forward ? 110 : 70, forward ? 290 : -290);
    s.stroke(ring);
    // The arrowhead sits in the gap of the ring: forward it covers x 15 to 18.5, back x 9 down to
    // 5.5, mirrored about x 12.
    const double tip = forward ? 15 : 9;
    s.fill(polygon({{tip, 1.5}, {tip, 7.5}, {forward ? tip + 3.5 : tip - 3.5, 4.5}}));
    // The digits are the same both ways; only the ring and the head are mirrored, so the number
    // stays readable.
    s.line(9.5, 10, 9.5, 15);
    QPainterPath zero;
    zero.addEllipse(QRectF(12, 10, 3.5, 5));
    s.stroke(zero);
}

// The table holds plain function pointers, so an entry can be a lambda without captures or a named
// function such as globe, which two names share. A new symbol needs one entry with a name not yet
// listed; the order of entries does not matter to the lookup.
const std::map<QString, Drawing> &drawings()
{
    // Read once into the map: a name listed twice would keep only its first
    // drawing, silently.
    static const std::pair<const char *, void (*)(const Pen &)> table[] = {
        {"play.fill", [](const Pen &s) { s.fill(polygon({{7, 4.5}, {19.5, 12}, {7, 19.5}})); }},
        {"stop.fill", [](const Pen &s) { s.fillRect(5.5, 5.5, 13, 13, 2.5); }},
        {"plus", [](const Pen &s) { s.line(12, 5, 12, 19); s.line(5, 12, 19, 12); }},
        {"minus", [](const Pen &s) { s.line(5, 12, 19, 12); }},
        // The football desk's own.
        {"pause.fill", [](const Pen &s) { s.fillRect(6, 5, 4.5, 14, 1.2); s.fillRect(13.5, 5, 4.5, 14, 1.2); }},
        {"xmark", [](const Pen &s) { s.line(6, 6, 18, 18); s.line(18, 6, 6, 18); }},
        {"minus.circle", [](const Pen &s) { s.circle(12, 12, 8.5); s.line(8, 12, 16, 12); }},
        {"arrow.uturn.backward",
         [](const Pen &s) {
             QPainterPath path;
             path.moveTo(9, 14);
             path.lineTo(4.5, 9.5);
             path.lineTo(9, 5);
             s.stroke(path);
             QPainterPath bend;
             bend.moveTo(5, 9.5);
             // Starts at x 5, half a unit inside the tip at 4.5, so its round cap does not stick
             // out past the arrowhead.
             bend.lineTo(14, 9.5);
             bend.cubicTo(21, 9.5, 21, 19, 14, 19);
             bend.lineTo(10, 19);
             s.stroke(bend);
         }},
        {"arrow.up.arrow.down",
         [](const Pen &s) {
             s.line(8, 4, 8, 19);
             s.stroke(through({{4, 8}, {8, 4}, {12, 8}}));
             s.line(16, 5, 16, 20);
             // The second arrow is the first one turned half a turn about (12, 12): its tip (16,
             // 20) answers (8, 4). Moving one means moving the other.
             s.stroke(through({{12, 16}, {16, 20}, {20, 16}}));
         }},
        {"sportscourt",
         [](const Pen &s) {
             s.rect(2.5, 5, 19, 14, 1.5);
             s.line(12, 5, 12, 19);
             s.circle(12, 12, 3);
         }},
        {"gearshape",
         [](const Pen &s) {
             s.circle(12, 12, 6.5);
             s.circle(12, 12, 2.5);
             for (int i = 0; i < 8; ++i) {
                 // Eight teeth, 45 degrees apart, each running from the rim at 6.5 out to 9.5;
                 // with the cap they end 10.5 from the centre, still inside the grid.
                 const double a = i * M_PI / 4;
                 s.line(12 + 6.5 * std::cos(a), 12 + 6.5 * std::sin(a), 12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a));
             }
         }},
        {"headphones",
         [](const Pen &s) {
             QPainterPath band;
             arc(band, QRectF(4, 4, 16, 16), 0, 180);
             // The arc ends on the left at (4, 12), so the band can run straight on down to y 14.
             // Its right end is where the arc began, which is why that side needs a line of its
             // own.
             band.lineTo(4, 14);
             s.stroke(band);
             s.line(20, 12, 20, 14);
             s.fillRect(3, 13, 5, 8, 2);
             s.fillRect(16, 13, 5, 8, 2);
         }},
        {"waveform.path.badge.minus",
         [](const Pen &s) {
             // The wave passes about 6.5 units from the centre of the badge; the ring's radius of
             // 4 and two half pen widths leave about half a unit between them.
             s.stroke(through({{2, 12}, {4, 12}, {6, 6}, {8, 18}, {10, 9}, {12, 15}, {13.5, 12}}));
             s.circle(18.5, 16.5, 4);
             s.line(16.5, 16.5, 20.5, 16.5);
         }},
        {"xmark.octagon.fill",
         [](const Pen &s) {
             s.fill(polygon({{8, 2.5}, {16, 2.5}, {21.5, 8}, {21.5, 16}, {16, 21.5}, {8, 21.5}, {2.5, 16}, {2.5, 8}}));
             // A second Pen on the same painter: the cross stays white and opaque whatever `color`
             // and its alpha are. It has to follow the octagon, or the fill would cover it.
             const Pen white{s.p, Qt::white};
             white.line(9, 9, 15, 15);
             white.line(15, 9, 9, 15);
         }},
        {"antenna.radiowaves.left.and.right",
         [](const Pen &s) {
             s.dot(12, 9, 1.8);
             s.line(12, 11, 12, 21);
             QPainterPath waves;
             // Every wave box is centred on the dot at (12, 9). The outer box begins at y -0.5,
             // off the grid, but its arcs rise only to about y 2.3, so nothing is drawn up there.
             arc(waves, QRectF(6.5, 3.5, 11, 11), 130, 100);
             arc(waves, QRectF(6.5, 3.5, 11, 11), -50, 100);
             arc(waves, QRectF(2.5, -0.5, 19, 19), 135, 90);
             arc(waves, QRectF(2.5, -0.5, 19, 19), -45, 90);
             s.stroke(waves);
         }},
        {"iphone.radiowaves.left.and.right",
         [](const Pen &s) {
             s.rect(8, 3, 8, 18, 2);
             QPainterPath waves;
             // Only the outer side of each ellipse is drawn: the left wave stays between x 2 and
             // 4, the right one between 20 and 22, clear of the body at 8 to 16.
             arc(waves, QRectF(2, 7, 8, 10), 120, 120);
             arc(waves, QRectF(14, 7, 8, 10), -60, 120);
             s.stroke(waves);
         }},
        {"rectangle.portrait", [](const Pen &s) { s.rect(6, 2.5, 12, 19, 2.5); }},
        {"rectangle.split.2x1",
         [](const Pen &s) {
             s.rect(2.5, 5, 19, 14, 2.5);
             s.line(12, 5, 12, 19);
         }},
        {"rectangle.stack",
         [](const Pen &s) {
             s.rect(3, 8.5, 18, 12, 2.5);
             s.line(5.5, 5.5, 18.5, 5.5);
             s.line(8, 2.5, 16, 2.5);
         }},
        {"dial.medium",
         [](const Pen &s) {
             s.circle(12, 12, 9);
             s.line(12, 12, 16, 7);
             s.dot(12, 12, 1.5);
         }},
        {"keyboard",
         [](const Pen &s) {
             s.rect(2, 6, 20, 12, 2);
             for (double x : {6.0, 10.0, 14.0, 18.0})
                 s.dot(x, 10, 1);
             s.line(7, 14.5, 17, 14.5);
         }},
        {"megaphone",
         [](const Pen &s) {
             s.stroke(polygon({{3, 10}, {8, 10}, {18, 4.5}, {18, 19.5}, {8, 14}, {3, 14}}));
             s.line(7, 14, 8.5, 20);
         }},
        {"star.square.on.square",
         [](const Pen &s) {
             s.rect(8, 8, 13, 13, 2.5);
             // Only the part of the back square that shows: it stops at x 5 and y 5, three units
             // before the front square, which leaves 1 unit free between the two pens.
             s.stroke(through({{5, 16}, {3.5, 16}, {3.5, 3.5}, {16, 3.5}, {16, 5}}));
             s.fill(polygon({{14.5, 10.5}, {15.7, 13.2}, {18.5, 13.4}, {16.4, 15.2}, {17, 18}, {14.5, 16.5},
                             {12, 18}, {12.6, 15.2}, {10.5, 13.4}, {13.3, 13.2}}));
         }},
        {"music.note.list",
         [](const Pen &s) {
             s.line(3, 5, 12, 5);
             s.line(3, 10, 12, 10);
             s.line(3, 15, 9, 15);
             s.stroke(through({{18, 17}, {18, 4}, {21.5, 5.5}}));
             // The head reaches x 18.2, into the stem, whose pen covers 17 to 19, so the two read
             // as one note.
             s.dot(15.8, 17.5, 2.4);
         }},
        {"globe", globe},
        {"qrcode",
         [](const Pen &s) {
             s.rect(3, 3, 7, 7, 1);
             s.rect(14, 3, 7, 7, 1);
             s.rect(3, 14, 7, 7, 1);
             s.fillRect(14, 14, 3, 3, 0.5);
             s.fillRect(18, 18, 3, 3, 0.5);
         }},
        {"display",
         [](const Pen &s) {
             s.rect(2.5, 4, 19, 13, 2);
             s.line(12, 17, 12, 20);
             s.line(8, 20.5, 16, 20.5);
         }},
        {"plus.square.on.square",
         [](const Pen &s) {
             s.rect(8, 8, 12, 12, 2.5);
             // An open run, as a closed square would show its hidden corner through the unfilled
             // front one.
             s.stroke(through({{5, 16}, {4, 16}, {4, 4}, {16, 4}, {16, 5}}));
             s.line(14, 11, 14, 17);
             s.line(11, 14, 17, 14);
         }},
        {"tablecells",
         [](const Pen &s) {
             s.rect(3.5, 5, 17, 14, 2);
             s.line(3.5, 10, 20.5, 10);
             s.line(3.5, 14.5, 20.5, 14.5);
             s.line(10, 5, 10, 19);
         }},
        {"link",
         [](const Pen &s) {
             // A radius of half the height makes the ends full half circles. The links overlap
             // between x 11 and 13.
             s.rect(3, 9, 10, 6, 3);
             s.rect(11, 9, 10, 6, 3);
         }},
        {"sidebar.right",
         [](const Pen &s) {
             s.rect(3, 5, 18, 14, 2.5);
             s.line(14.5, 5, 14.5, 19);
         }},
        {"chevron.right", [](const Pen &s) { s.stroke(through({{9, 5}, {16, 12}, {9, 19}})); }},
        {"rectangle.bottomthird.inset.filled",
         [](const Pen &s) {
             s.rect(3, 5, 18, 14, 2.5);
             s.fillRect(6, 13.5, 12, 3, 1);
         }},
        {"soccerball",
         [](const Pen &s) {
             s.circle(12, 12, 8.5);
             // The corners lie about 3.5 units from the centre of the ball, evenly around it.
             s.fill(polygon({{12, 8.5}, {15.3, 10.9}, {14, 14.8}, {10, 14.8}, {8.7, 10.9}}));
         }},
        {"play.rectangle",
         [](const Pen &s) {
             s.rect(3, 5, 18, 14, 2.5);
             s.fill(polygon({{10, 8.5}, {15.5, 12}, {10, 15.5}}));
         }},
        // The media page's transport, lists and sections.
        {"forward.end.fill",
         [](const Pen &s) {
             s.fill(polygon({{5, 5}, {15.5, 12}, {5, 19}}));
             s.fillRect(16, 5, 3, 14, 1);
         }},
        {"gobackward.10", [](const Pen &s) { skipTen(s, false); }},
        {"goforward.10", [](const Pen &s) { skipTen(s, true); }},
        {"photo",
         [](const Pen &s) {
             s.rect(3, 5, 18, 14, 2.5);
             s.fill(polygon({{5, 17}, {10, 11}, {13.5, 15}, {15.5, 13}, {19, 17}}));
             s.dot(16, 9, 1.6);
         }},
        {"film",
         [](const Pen &s) {
             s.rect(4, 3.5, 16, 17, 2);
             s.line(8, 3.5, 8, 20.5);
             s.line(16, 3.5, 16, 20.5);
             s.line(8, 12, 16, 12);
         }},
        {"play.rectangle.fill",
         [](const Pen &s) {
             QPainterPath card;
             // The triangle lies inside the card, so its points are enclosed twice and stay
             // unpainted: a hole that shows the background, whichever way the two outlines run.
             card.setFillRule(Qt::OddEvenFill);
             card.addRoundedRect(QRectF(3, 5, 18, 14), 2.5, 2.5);
             card.addPath(polygon({{10, 8.5}, {15.5, 12}, {10, 15.5}}));
             s.fill(card);
         }},
        {"exclamationmark.triangle",
         [](const Pen &s) {
             s.stroke(polygon({{12, 3.5}, {21, 19.5}, {3, 19.5}}));
             // The cap ends at y 14.5 and the dot begins at 15.4, which keeps the two parts of the
             // mark apart.
             s.line(12, 9, 12, 13.5);
             s.dot(12, 16.6, 1.2);
         }},
        {"book.closed",
         [](const Pen &s) {
             s.rect(5, 3.5, 14, 17, 2);
             s.line(8.5, 3.5, 8.5, 20.5);
         }},
        {"slider.vertical.3", [](const Pen &s) { sliders(s, true); }},
        {"slider.horizontal.3", [](const Pen &s) { sliders(s, false); }},
        {"dot.radiowaves.left.and.right",
         [](const Pen &s) {
             s.dot(12, 12, 2.2);
             QPainterPath waves;
             // Two circles about the dot, with radii 5.5 and 9.5. Each gives a quarter on the
             // left, 135 to 225 degrees, and one on the right, -45 to 45, all gathered in one
             // path.
             for (const QRectF box : {QRectF(6.5, 6.5, 11, 11), QRectF(2.5, 2.5, 19, 19)}) {
                 arc(waves, box, 135, 90);
                 arc(waves, box, -45, 90);
             }
             s.stroke(waves);
         }},
        {"paintpalette",
         [](const Pen &s) {
             QPainterPath palette;
             palette.moveTo(12, 3.5);
             palette.cubicTo(6.5, 3.5, 3.5, 7.5, 3.5, 12);
             palette.cubicTo(3.5, 17, 7.5, 20.5, 12, 20.5);
             palette.cubicTo(14, 20.5, 14, 18, 13, 17);
             palette.cubicTo(12, 15.5, 13, 14, 15, 14);
             palette.lineTo(17, 14);
             palette.cubicTo(19.5, 14, 20.5, 12.5, 20.5, 11);
             // Ends where the path began, so the outline is whole without closeSubpath.
             palette.cubicTo(20.5, 6.5, 16.5, 3.5, 12, 3.5);
             s.stroke(palette);
             s.dot(8, 10, 1.4);
             s.dot(11.5, 7.5, 1.4);
             s.dot(15.5, 8.5, 1.4);
         }},
        {"text.alignleft",
         [](const Pen &s) {
             s.line(4, 6, 20, 6);
             s.line(4, 10, 15, 10);
             s.line(4, 14, 20, 14);
             s.line(4, 18, 13, 18);
         }},
        {"seal",
         [](const Pen &s) {
             QPainterPath star;
             for (int i = 0; i < 24; ++i) {
                 // 24 points, 15 degrees apart, alternate between radius 8.8 and 7.2, which makes
                 // twelve teeth: point 0 is (20.8, 12), point 1 about (18.95, 13.86). An odd
                 // number of points would put two of the same radius side by side at the seam.
                 const double a = i * M_PI / 12, r = i % 2 ? 7.2 : 8.8;
                 const QPointF pt(12 + r * std::cos(a), 12 + r * std::sin(a));
                 i == 0 ? star.moveTo(pt) : star.lineTo(pt);
             }
             star.closeSubpath();
             s.stroke(star);
         }},
        {"clock",
         [](const Pen &s) {
             s.circle(12, 12, 8.5);
             s.line(12, 7, 12, 12);
             s.line(12, 12, 15.5, 14);
         }},
        {"timer",
         [](const Pen &s) {
             s.circle(12, 13, 7.5);
             s.line(12, 13, 12, 9);
             s.line(10, 3.5, 14, 3.5);
         }},
        {"textformat",
         [](const Pen &s) {
             QPainterPath big = through({{3, 19}, {8, 5}, {13, 19}});
             // The crossbar comes in as a subpath of its own, so no line joins it to the leg. At y
             // 14 the legs are at about x 4.8 and 11.2, and the bar's ends lie within their pen
             // width.
             big.addPath(through({{5, 14}, {11, 14}}));
             s.stroke(big);
             // The bowl's right edge, 17.5 + 3, falls on the stem at x 20.5.
             s.circle(17.5, 15.5, 3);
             s.line(20.5, 12.5, 20.5, 19);
         }},
        {"eye", eye},
        {"eye.slash",
         [](const Pen &s) {
             eye(s);
             s.line(4, 20, 20, 4);
         }},
        {"trash",
         [](const Pen &s) {
             s.line(4, 6.5, 20, 6.5);
             s.line(9.5, 6.5, 10, 3.5);
             s.line(10, 3.5, 14, 3.5);
             s.line(14, 3.5, 14.5, 6.5);
             s.stroke(polygon({{6, 6.5}, {7.2, 20.5}, {16.8, 20.5}, {18, 6.5}}));
             s.line(10, 10, 10, 17);
             s.line(14, 10, 14, 17);
         }},
        {"pencil", [](const Pen &s) { s.stroke(polygon({{5, 19}, {6, 15}, {16, 5}, {19, 8}, {9, 18}})); }},
        {"pencil.circle.fill",
         [](const Pen &s) {
             QPainterPath disc;
             disc.addEllipse(QPointF(12, 12), 9.5, 9.5);
             // addPolygon leaves its subpath open; closing it joins (10, 15.5) back to (8, 16.5).
             // No fill rule is set, as odd-even is the default of QPainterPath.
             disc.addPolygon(QPolygonF({{8, 16.5}, {8.6, 14}, {14.5, 8}, {16, 9.5}, {10, 15.5}}));
             disc.closeSubpath(); // cut out: odd-even fill
             s.fill(disc);
         }},
        {"video",
         [](const Pen &s) {
             s.rect(2.5, 6.5, 13, 11, 2.5);
             s.stroke(polygon({{15.5, 10.5}, {21.5, 7.5}, {21.5, 16.5}, {15.5, 13.5}}));
         }},
        {"cable.connector",
         [](const Pen &s) {
             s.rect(7, 3, 10, 9, 1.5);
             s.line(10, 3, 10, 6);
             s.line(14, 3, 14, 6);
             s.stroke(polygon({{9, 12}, {15, 12}, {14, 15}, {10, 15}}));
             s.line(12, 15, 12, 21);
         }},
        {"network", globe},
        {"square.stack.3d.up",
         [](const Pen &s) {
             s.stroke(polygon({{12, 3}, {21, 7.5}, {12, 12}, {3, 7.5}}));
             // The two lower sheets are only front edges, each the lower half of the diamond moved
             // down by another 4.5 units, since the sheet above hides the rest.
             QPainterPath lower = through({{3, 12}, {12, 16.5}, {21, 12}});
             lower.addPath(through({{3, 16.5}, {12, 21}, {21, 16.5}}));
             s.stroke(lower);
         }},
        {"arrow.clockwise",
         [](const Pen &s) {
             QPainterPath circle;
             // Runs counter-clockwise from 60 to 360 degrees and leaves the upper right open. Its
             // start, about (16, 5.1), lies under the arrowhead, which hides the cap.
             arc(circle, QRectF(4, 4, 16, 16), 60, 300);
             s.stroke(circle);
             s.fill(polygon({{14.5, 2.5}, {19.5, 5.2}, {14.8, 8.8}}));
         }},
        {"folder.fill",
         [](const Pen &s) {
             QPainterPath folder;
             folder.moveTo(3, 7);
             folder.lineTo(3, 18);
             // Each quadTo takes as control point the square corner it rounds, here (3, 19.5). The
             // last one ends at the starting point and so closes the folder.
             folder.quadTo(3, 19.5, 4.5, 19.5);
             folder.lineTo(19.5, 19.5);
             folder.quadTo(21, 19.5, 21, 18);
             folder.lineTo(21, 9);
             folder.quadTo(21, 7.5, 19.5, 7.5);
             folder.lineTo(11.5, 7.5);
             folder.lineTo(9.5, 5);
             folder.lineTo(4.5, 5);
             folder.quadTo(3, 5, 3, 7);
             s.fill(folder);
         }},
        {"stop.circle.fill",
         [](const Pen &s) {
             QPainterPath disc;
             disc.addEllipse(QPointF(12, 12), 9.5, 9.5);
             disc.addRoundedRect(QRectF(8.5, 8.5, 7, 7), 1.2, 1.2); // cut out: odd-even fill
             s.fill(disc);
         }},
        {"record.circle",
         [](const Pen &s) {
             s.circle(12, 12, 8.5);
             s.dot(12, 12, 4.5);
         }},
        {"video.fill",
         [](const Pen &s) {
             s.fillRect(2.5, 7, 13, 10, 2.5);
             s.fill(polygon({{16.5, 10.5}, {21.5, 7.5}, {21.5, 16.5}, {16.5, 13.5}}));
         }},
        {"video.slash",
         [](const Pen &s) {
             s.rect(3, 7.5, 12, 9, 2.2);
             s.stroke(polygon({{15, 10.8}, {21, 8}, {21, 16}, {15, 13.2}}));
             s.line(3, 3, 21, 21);
         }},
        {"gauge.with.dots.needle.33percent",
         [](const Pen &s) {
             QPainterPath dial;
             // Runs clockwise from 200 degrees over the top to -20 and leaves 140 degrees open
             // below. The box is centred on (12, 13), where the needle and its hub sit.
             arc(dial, QRectF(3, 4, 18, 18), 200, -220);
             s.stroke(dial);
             s.dot(7, 15, 1.2);
             s.dot(8.5, 9.5, 1.2);
             s.dot(15.5, 9.5, 1.2);
             s.dot(17, 15, 1.2);
             s.line(12, 13, 9.5, 9);
             s.dot(12, 13, 2);
         }},
        {"tray.full",
         [](const Pen &s) {
             QPainterPath tray;
             tray.moveTo(3, 13);
             tray.lineTo(3, 19);
             tray.lineTo(21, 19);
             tray.lineTo(21, 13);
             tray.lineTo(15.5, 13);
             // The two curves meet at (12, 15.5) with control points on the same height, so the
             // dip is smooth there.
             tray.quadTo(15, 15.5, 12, 15.5);
             tray.quadTo(9, 15.5, 8.5, 13);
             tray.closeSubpath();
             s.stroke(tray);
             s.line(7, 5, 17, 5);
             s.line(6, 9, 18, 9);
         }},
        // The church page's vocabulary.
        {"music.note",
         [](const Pen &s) {
             s.line(15, 17, 15, 4.5);
             s.line(15, 4.5, 19.5, 6.5);
             // The head's right edge, 11.5 + 3.5, falls on the stem at x 15.
             s.dot(11.5, 17.5, 3.5);
         }},
        {"book",
         [](const Pen &s) {
             s.stroke(polygon({{12, 6.5}, {3.5, 4.5}, {3.5, 18.5}, {12, 20.5}, {20.5, 18.5}, {20.5, 4.5}}));
             s.line(12, 6.5, 12, 20.5);
         }},
        {"backward.fill",
         [](const Pen &s) {
             // The base of this triangle and the tip of the next share x 12, so they touch. The
             // forward symbol is the mirror image about that line.
             s.fill(polygon({{12, 6}, {3, 12}, {12, 18}}));
             s.fill(polygon({{21, 6}, {12, 12}, {21, 18}}));
         }},
        {"forward.fill",
         [](const Pen &s) {
             s.fill(polygon({{3, 6}, {12, 12}, {3, 18}}));
             s.fill(polygon({{12, 6}, {21, 12}, {12, 18}}));
         }},
        {"text.bubble",
         [](const Pen &s) {
             s.stroke(polygon({{3.5, 4.5}, {20.5, 4.5}, {20.5, 16}, {10, 16}, {6, 20}, {6, 16}, {3.5, 16}}));
             s.line(7.5, 8.5, 16.5, 8.5);
             s.line(7.5, 12, 13.5, 12);
         }},
        {"arrow.up.to.line",
         [](const Pen &s) {
             s.line(5, 4.5, 19, 4.5);
             s.line(12, 9, 12, 20);
             s.stroke(through({{7, 14}, {12, 9}, {17, 14}}));
         }},
        {"chevron.up", [](const Pen &s) { s.stroke(through({{6, 15}, {12, 9}, {18, 15}})); }},
        {"chevron.down", [](const Pen &s) { s.stroke(through({{6, 9}, {12, 15}, {18, 9}})); }},
        {"chevron.up.2",
         [](const Pen &s) {
             // The same chevron twice, 6 units apart; the pen takes 2 of those units.
             s.stroke(through({{6, 12}, {12, 6}, {18, 12}}));
             s.stroke(through({{6, 18}, {12, 12}, {18, 18}}));
         }},
        {"chevron.down.2",
         [](const Pen &s) {
             s.stroke(through({{6, 6}, {12, 12}, {18, 6}}));
             s.stroke(through({{6, 12}, {12, 18}, {18, 12}}));
         }},
    };
    // Built by the first call; initialisation of a local static is thread-safe. The map is never
    // deleted, so it can still be used while other statics are destroyed at exit.
    static const std::map<QString, Drawing> &all = *new std::map<QString, Drawing>([] {
        std::map<QString, Drawing> byName;
        for (const auto &[name, drawing] : table) {
            // emplace keeps an existing entry and returns false for a repeated name. The assertion
            // catches that in debug builds; where it expands to nothing, `first` has no other use,
            // hence the attribute.
            [[maybe_unused]] const bool first = byName.emplace(QString::fromLatin1(name), drawing).second;
            Q_ASSERT_X(first, "drawings", name);
        }
        return byName;
    }());
    return all;
}

// Lets QIcon draw a symbol on demand. It holds no pixmaps, only the name and the colour, and a
// name that is not in the table gives an empty icon.
class SymbolEngine final : public QIconEngine {
public:
    SymbolEngine(QString name, QColor color) : name_(std::move(name)), color_(std::move(color)) {}

    void paint(QPainter *p, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor c = color_;
        // Only the disabled mode looks different; active and selected are painted like normal. The
        // alpha is multiplied, not replaced, so a colour at 0.5 fades to 0.2.
        if (mode == QIcon::Disabled)
            c.setAlphaF(c.alphaF() * 0.4);
        drawSymbol(*p, rect, name_, c);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new pixmap has undefined content, and the symbol covers only part of it.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    // QIcon clones the engine when a shared icon detaches; the caller owns the copy.
    QIconEngine *clone() const override { return new SymbolEngine(name_, color_); }
    QString key() const override { return QStringLiteral("tvx.symbol"); }

private:
    QString name_;
    QColor color_;
};

} // namespace

// Worth asking before drawSymbol, which skips an unknown name without any sign.
bool hasSymbol(const QString &name) { return drawings().count(name) > 0; }

void drawSymbol(QPainter &p, const QRectF &box, const QString &name, const QColor &color)
{
    const auto it = drawings().find(name);
    if (it == drawings().end())
        return;
    // The shorter side decides, so the symbol is never stretched: a 40 x 20 box at the origin
    // gives side 20, an offset of (10, 0) and a scale of about 0.83.
    const double side = std::min(box.width(), box.height());
    // The drawings change pen, brush and transform without putting them back; the pair of save and
    // restore returns the caller's painter as it was.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Before the scaling, as the offset is in the units of the box; after it, the offset would be
    // scaled too.
    p.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    p.scale(side / 24.0, side / 24.0);
    it->second(Pen{p, color});
    p.restore();
}

// QIcon takes ownership of the engine, so nothing here deletes it.
QIcon symbol(const QString &name, const QColor &color) { return QIcon(new SymbolEngine(name, color)); }

} // namespace tvx
