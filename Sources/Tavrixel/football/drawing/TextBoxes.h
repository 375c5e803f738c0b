#pragma once

#include "graphics/renderer/TextLines.h"

#include <QRectF>
#include <QString>

#include <mutex>
#include <vector>

namespace tvx {

struct DrawContext;

// Where a line of a football layer landed: its typographic box (width as
// drawn, ascent to descent, the slant included) in output pixels.
struct TextBox {
    QString text;
    QRectF box;
};

// While one is alive, every football line drawn in the process is noted
// here, so a check can find lines that run into each other. One at a time.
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

// drawText for the football layers: the same line, noted in the live log.
double drawLine(DrawContext &dc, const QString &text, const QString &fontName, double size, const RGBA &color,
                double x, double centerY, TextAlign align = TextAlign::left, double maxWidth = 0,
                bool italic = false);

// Notes a line drawn some other way (from a cached picture) at `size`,
// anchored like drawText's.
void noteLine(DrawContext &dc, const QString &text, const QString &fontName, double size, double x, double centerY,
              TextAlign align, bool italic);

} // namespace tvx
