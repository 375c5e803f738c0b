#pragma once

#include <QColor>
#include <QGlyphRun>
#include <QList>

class QPainter;

namespace tvx {

// One line of text laid out once and kept: its glyphs, its typographic width
// (trailing blanks included) and the font's ascent and descent, in pixels of
// the size asked.
struct TypesetLine {
    QList<QGlyphRun> runs;  // positioned with the baseline at y = 0, before `scale`
    double scale = 1;       // from the whole pixel size the glyphs were laid out at
    double width = 0;
    double ascent = 0;
    double descent = 0;
    QColor color;

    // Draws with the line's colour, the baseline starting at (x, baseline).
    void draw(QPainter &painter, double x, double baseline) const;
    // Draws vertically centred on `centerY` (baseline at centerY + (ascent - descent) / 2).
    void drawCentered(QPainter &painter, double x, double centerY) const
    {
        draw(painter, x, centerY + (ascent - descent) / 2);
    }
};

} // namespace tvx
