/*
 * Records where lines of text land in output pixels, so that a check can compare them afterwards.
 * The live TextBoxLog puts itself in an atomic pointer, and the free note functions reach it
 * through noting(), which yields null while the calling thread's counter is above zero. lineBox
 * does the measuring for noteLine: it lays the line out in the painter's units, then maps the box
 * and the ink through the combined transform. Boxes may come from several threads, so the log
 * locks around its list.
 */
#include "graphics/renderer/TextBoxes.h"

#include "graphics/TypesetLine.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/Renderer.h"

#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace tvx {

namespace {

std::atomic<TextBoxLog *> liveLog{nullptr};
// A count rather than a flag, so nested UnnotedLines on one thread keep lines unnoted until the
// outermost one ends.
thread_local int unnoted = 0;
std::atomic<bool> backgroundsLeftOut{false};

// The log to note in, when lines are noted on this thread now.
TextBoxLog *noting()
{
    return unnoted > 0 ? nullptr : liveLog.load();
}

} // namespace

QRectF inkOf(const TypesetLine &line)
{
    QRectF all;
    for (const QGlyphRun &run : line.runs) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        for (qsizetype i = 0; i < std::min(glyphs.size(), at.size()); ++i)
            all |= font.boundingRect(glyphs[i]).translated(at[i]);
    }
    return {all.topLeft() * line.scale, all.size() * line.scale};
}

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
    // The exchange leaves the list empty, so a box is handed out once.
    return std::exchange(boxes_, {});
}

void TextBoxLog::note(TextBox box)
{
    std::lock_guard guard(lock_);
    boxes_.push_back(std::move(box));
}

bool notingLines() { return noting() != nullptr; }

UnnotedLines::UnnotedLines()
{
    ++unnoted;
}

UnnotedLines::~UnnotedLines()
{
    --unnoted;
}

UndrawnBackgrounds::UndrawnBackgrounds()
{
    backgroundsLeftOut = true;
}

UndrawnBackgrounds::~UndrawnBackgrounds()
{
    backgroundsLeftOut = false;
}

bool backgroundsDrawn() { return !backgroundsLeftOut.load(); }

void noteBox(TextBox box)
{
    if (TextBoxLog *log = noting())
        log->note(std::move(box));
}

void noteLine(DrawContext &dc, const QString &text, const QString &fontName, double size, double x, double centerY,
              TextAlign align, bool italic)
{
    TextBoxLog *log = noting();
    // The negated comparisons also reject NaN, which size <= 0 would let through.
    if (!log || text.isEmpty() || !(size > 0) || !(dc.painter.opacity() > 0.001))
        return;
    log->note(lineBox(dc, text, fontName, size, x, centerY, align, italic));
}

TextBox lineBox(DrawContext &dc, const QString &text, const QString &fontName, double size, double x,
                double centerY, TextAlign align, bool italic)
{
    if (text.isEmpty() || !(size > 0))
        return {text, {}, {}};
    const auto line = dc.renderer.line(text, dc.renderer.font(fontName, size), RGBA{1, 1, 1, 1});
    const double w = line->width;
    const double left = align == TextAlign::center ? x - w / 2 : align == TextAlign::right ? x - w : x;
    // Centres the ascent-to-descent span on centerY: with ascent 30 and descent 10 the baseline is
    // centerY + 10, and the line spans centerY - 20 to centerY + 20.
    const double baseline = centerY + (line->ascent - line->descent) / 2;
    const QRectF ink = inkOf(*line);
    const double above = std::max(line->ascent, -ink.top()), below = std::max(line->descent, ink.bottom());
    // The slant of 0.2 leans the tops right and the descenders left.
    const double lean = italic ? 0.2 : 0;
    // With 30 above and 10 below the baseline, the slant moves the left edge 2 left and widens the
    // box by 8, so the right edge moves 6 right.
    const QRectF box(left - lean * below, baseline - above, w + lean * (above + below), above + below);
    const QRectF inked(left + ink.left() - lean * std::max(ink.bottom(), 0.0), baseline + ink.top(),
                       ink.width() + lean * ink.height(), ink.height());
    const QTransform to = dc.painter.combinedTransform();
    // The hypot is the length a horizontal unit has after the transform, so size 40 on a painter
    // scaled by 2 is noted as 80, rotated or not.
    return {text, to.mapRect(box), to.mapRect(inked), false, size * std::hypot(to.m11(), to.m12())};
}

void noteBand(DrawContext &dc, const QString &text, const QRectF &box)
{
    TextBoxLog *log = noting();
    if (!log || box.isEmpty() || !(dc.painter.opacity() > 0.001))
        return;
    const QRectF on = dc.painter.combinedTransform().mapRect(box);
    log->note({text, on, on, true});
}

} // namespace tvx
