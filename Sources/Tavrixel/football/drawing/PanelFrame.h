#pragma once

#include "core/RGBA.h"

#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

namespace tvx {

struct DrawContext;
struct Shadow;
struct Match;

// The common frame of the full-screen panels: a glass card in the theme's
// panel colour that rises and grows into place, one sheen once the panel has
// settled, and a slanted title tag over its top-left corner.

// The frame's entry values at panel alpha `a`.
struct FrameEntry {
    double opacity = 0;  // the card's
    double rise = 0;     // the card's slide and growth, 0 to 1
    double tag = 0;      // the tag's slide, 0 to 1
    static FrameEntry at(double a);
};

// Draws the frame for a card of width x height pixels centred on the canvas
// and returns the card's rectangle (with the entry slide, without the entry
// growth). An empty title draws no tag.
QRectF glassFrame(DrawContext &dc, const Match &match, double a, double stagger, double width, double height,
                  const QString &title, const RGBA &tagColor);

// Entry of row i of a staggered list: starts 0.04 later per row, never
// after 0.7, and lasts 0.3 (to 1.0 once held at 0.7); eased out.
double rowP(double v, int i, double start);

// The content alpha of a panel: full from a = 0.4.
inline double contentAlpha(double a) { return a < 0.4 ? 2.5 * a : 1.0; }

void scaleAbout(QPainter &painter, QPointF centre, double scale);

// A list that would leave the frame: its rows first shrink evenly, down to
// a floor of `floorShare` of their natural pitch or `leastPitch` (where
// their smallest line meets the picture's floor), whichever is larger; past
// that only the rows that fit at the floor are shown, the last of them
// standing for the rest as "+N". Rows never stand closer than `leastPitch`.
struct ListFit {
    double pitch = 0;  // design units per row
    int shown = 0;     // rows drawn, the "+N" row included
    int hidden = 0;    // items the "+N" row stands for; 0 when all fit
    double natural = 0;
    double scale() const { return natural > 0 ? pitch / natural : 1; }
    int items() const { return hidden > 0 ? shown - 1 : shown; }  // real items drawn
    static constexpr double floorShare = 0.45;
};
ListFit fitList(int count, double naturalPitch, double available, double leastPitch = 0);
QString moreRowsText(int hidden);

// One italic line centred on `centre` under a shadow or glow, kept as one
// cached picture per text and look: a blur on every frame costs too much.
void drawShadowedText(DrawContext &dc, const QString &text, const QString &fontName, double size, const RGBA &color,
                      QPointF centre, const Shadow &shadow);

// A soft disc of `color` (alpha 0.75 at the centre, 0 at `radius`), kept
// as one cached picture per colour and size.
void drawGlow(DrawContext &dc, QPointF centre, double radius, const RGBA &color, double opacity);

// A cached picture drawn with its top-left corner on a whole pixel.
void drawPicture(QPainter &painter, QPointF topLeft, const QImage &image);

// The design-unit extent, centred on the canvas centre, that stays inside
// the output (its safe area, when given) once the panel's placement is
// applied and a card `width` design units wide is shrunk to the safe area's
// width, less 40 units on every side (room for the tag above and the shadow
// below).
QSizeF panelRoom(const DrawContext &dc, double width = 0);

// The picture's floor in design units on a card `width` design units wide,
// once it is placed and shrunk to the safe area's width.
double designFloor(const DrawContext &dc, double width);

} // namespace tvx
