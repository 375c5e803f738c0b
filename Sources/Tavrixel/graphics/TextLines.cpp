/*
 * Measures and draws single lines of text, shrinking those too wide for their room. A line is
 * typeset at the size asked, its width goes through the fitting rule, and it is typeset again only
 * when that rule changes the size. Alignment and vertical centring then use the final line's own
 * measures, and the width drawn is returned.
 */
#include "graphics/TextLines.h"

#include "graphics/DrawContext.h"
#include "graphics/Renderer.h"

#include <QPainter>

#include <cmath>

namespace tvx {

namespace {

constexpr double minimumFittedSize = 6;
constexpr double italicSlant = 0.2;

} // namespace

double textWidth(Renderer &renderer, const QString &text, const QString &fontName, double size)
{
    // A size that draws nothing measures nothing (and makes no font).
    if (text.isEmpty() || !(size > 0))
        return 0;
    const QFont font = renderer.font(fontName, size);
    return renderer.line(text, font, RGBA{1, 1, 1, 1})->width;
}

double fittedTextSize(double size, double width, double maxWidth)
{
    // A `maxWidth` of zero or less means no limit, so the size comes back untouched.
    if (!(maxWidth > 0) || !(width > maxWidth))
        return size;
    // Size 40, width 500 and room for 400 give 40 * 400 / 500 * 0.98 = 31.36, so 31. The 2 % spare
    // allows for text whose width does not shrink exactly with its size.
    const double fitted = std::floor(size * maxWidth / width * 0.98);
    // Shrinking stops at 6, so a very long text can still run past `maxWidth`.
    return fitted <= minimumFittedSize ? minimumFittedSize : fitted;
}

double drawText(Renderer &renderer, QPainter &painter, const QString &text, const QString &fontName,
                double size, const RGBA &color, double x, double centerY, TextAlign align, double maxWidth,
                bool italic)
{
    if (text.isEmpty() || !(size > 0))
        return 0;
    auto line = renderer.line(text, renderer.font(fontName, size), color);
    const double fitted = fittedTextSize(size, line->width, maxWidth);
    if (fitted != size)
        line = renderer.line(text, renderer.font(fontName, fitted), color);
    const double w = line->width;

    double startX = x;
    if (align == TextAlign::center)
        startX = x - w / 2;
    else if (align == TextAlign::right)
        startX = x - w;
    // With ascent 30, descent 10 and centre 100 the baseline is 110, and the line spans 80 to 120.
    const double baseline = centerY + (line->ascent - line->descent) / 2;

    if (!italic) {
        line->draw(painter, startX, baseline);
        return w;
    }
    // The slant leans glyph tops to the right about the baseline, so width
    // and baseline stay those of the upright line.
    painter.save();
    painter.translate(startX, baseline);
    // With y down, points above the baseline have negative y, so the negative factor moves them
    // right: 30 pixels up shifts by 6.
    painter.shear(-italicSlant, 0);
    line->draw(painter, 0, 0);
    painter.restore();
    return w;
}

double drawText(DrawContext &dc, const QString &text, const QString &fontName, double size, const RGBA &color,
                double x, double centerY, TextAlign align, double maxWidth, bool italic)
{
    return drawText(dc.renderer, dc.painter, text, fontName, size, color, x, centerY, align, maxWidth, italic);
}

QString numbered(int number, const QString &name)
{
    const QString upper = name.toUpper();
    return number >= 1 ? QString::number(number) + QStringLiteral("  ") + upper : upper;
}

} // namespace tvx
