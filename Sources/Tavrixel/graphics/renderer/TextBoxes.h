#pragma once

#include "graphics/renderer/TextLines.h"

#include <QRectF>
#include <QString>

#include <mutex>
#include <vector>

namespace tvx {

struct DrawContext;
struct TypesetLine;

// Where a line's glyphs leave ink, the baseline at y = 0, at the size asked:
// accents and descenders (a cedilla) can reach past the ascent and descent.
QRectF inkOf(const TypesetLine &line);

// Where a line of a layer landed, in output pixels: its box (width
// as drawn, from the ascent or its accents' ink, whichever is higher, to the
// descent or its descenders' ink, whichever is lower, the slant included) and
// its glyphs' ink. A band is the ground a line is drawn on (box and ink): no
// other line's ink may run under it.
struct TextBox {
    QString text;
    QRectF box;
    QRectF ink;
    bool band = false;
    double size = 0;  // the size drawn at, in output pixels; 0 for a band
};

// While one is alive, every line the layers draw in the process is noted
// here (drawText on a DrawContext notes its own; a layer that draws a line
// another way notes it), so a check can find lines that run into each other
// or leave the picture. One at a time.
class TextBoxLog final {
public:
    TextBoxLog();
    ~TextBoxLog();
    TextBoxLog(const TextBoxLog &) = delete;
    TextBoxLog &operator=(const TextBoxLog &) = delete;

    std::vector<TextBox> take();
    void note(TextBox box);

private:
    std::mutex lock_;
    std::vector<TextBox> boxes_;  // guarded by lock_
};

// While one lives, the lines drawn on its thread are not noted: for a
// picture painted in its own coordinates, whose lines the caller notes where
// the picture lands.
class UnnotedLines final {
public:
    UnnotedLines();
    ~UnnotedLines();
    UnnotedLines(const UnnotedLines &) = delete;
    UnnotedLines &operator=(const UnnotedLines &) = delete;
};

// While one lives, the layers that cover the frame (a page, a band, a frame
// round the programme, the goal's glow, rays and stripes) leave out the
// background they cover it with, so a check sees where the rest of what they
// draw lands. A layer that draws its background all the same shows in the
// check as content at the picture's edges. One at a time.
class UndrawnBackgrounds final {
public:
    UndrawnBackgrounds();
    ~UndrawnBackgrounds();
    UndrawnBackgrounds(const UndrawnBackgrounds &) = delete;
    UndrawnBackgrounds &operator=(const UndrawnBackgrounds &) = delete;
};

// Whether the layers draw their backgrounds now (no UndrawnBackgrounds lives).
bool backgroundsDrawn();

// Notes a line drawn some other way (from a cached picture) at `size`,
// anchored like drawText's.
void noteLine(DrawContext &dc, const QString &text, const QString &fontName, double size, double x, double centerY,
              TextAlign align, bool italic);

// Notes the band `text` is drawn on (`box` in the painter's coordinates).
void noteBand(DrawContext &dc, const QString &text, const QRectF &box);

// Whether a log is noting lines now.
bool notingLines();
// The box and ink of a line anchored like drawText's, in output pixels.
TextBox lineBox(DrawContext &dc, const QString &text, const QString &fontName, double size, double x,
                double centerY, TextAlign align, bool italic);
// Notes a line found some other way (a word drawn letter by letter).
void noteBox(TextBox box);

} // namespace tvx
