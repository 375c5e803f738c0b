#pragma once

#include <QString>

namespace tvx {

struct DrawContext;
struct GraphicsState;

// Layer 7: the crawl bar with its label box and the text that scrolls
// endlessly from right to left.
void drawCrawl(DrawContext &dc, const GraphicsState &state);

// The crawl's moving text: the text and its separator, one copy.
QString crawlCopy(const QString &text);

// Where the first visible copy of the moving text starts: it enters at the
// right edge at `start` and moves left `speed` design pixels a second; once
// past the label box the copies repeat every `copyWidth`, so the result lies
// in (labelWidth - copyWidth, labelWidth].
double crawlTextX(double width, double k, double speed, double start, double time, double labelWidth,
                  double copyWidth);

} // namespace tvx
