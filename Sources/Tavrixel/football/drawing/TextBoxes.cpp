#include "football/drawing/TextBoxes.h"

#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/Renderer.h"

#include <QPainter>

#include <atomic>

namespace tvx {

namespace {

std::atomic<TextBoxLog *> liveLog{nullptr};

} // namespace

TextBoxLog::TextBoxLog()
{
    liveLog = this;
}

TextBoxLog::~TextBoxLog()
{
    liveLog = nullptr;
}

std::vector<TextBox> TextBoxLog::take()
{
    std::lock_guard guard(lock_);
    return std::exchange(boxes_, {});
}

void TextBoxLog::note(TextBox box)
{
    std::lock_guard guard(lock_);
    boxes_.push_back(std::move(box));
}

void noteLine(DrawContext &dc, const QString &text, const QString &fontName, double size, double x, double centerY,
              TextAlign align, bool italic)
{
    TextBoxLog *log = liveLog;
    if (!log || text.isEmpty() || !(size > 0) || !(dc.painter.opacity() > 0.001))
        return;
    const auto line = dc.renderer.line(text, dc.renderer.font(fontName, size), RGBA{1, 1, 1, 1});
    const double w = line->width;
    const double left = align == TextAlign::center ? x - w / 2 : align == TextAlign::right ? x - w : x;
    const double baseline = centerY + (line->ascent - line->descent) / 2;
    // The slant of 0.2 leans the tops right and the descenders left.
    const double lean = italic ? 0.2 : 0;
    const QRectF box(left - lean * line->descent, baseline - line->ascent,
                     w + lean * (line->ascent + line->descent), line->ascent + line->descent);
    log->note({text, dc.painter.combinedTransform().mapRect(box)});
}

double drawLine(DrawContext &dc, const QString &text, const QString &fontName, double size, const RGBA &color,
                double x, double centerY, TextAlign align, double maxWidth, bool italic)
{
    const double w = drawText(dc, text, fontName, size, color, x, centerY, align, maxWidth, italic);
    if (w > 0 && liveLog)
        noteLine(dc, text, fontName, fittedTextSize(size, textWidth(dc.renderer, text, fontName, size), maxWidth), x,
                 centerY, align, italic);
    return w;
}

} // namespace tvx
