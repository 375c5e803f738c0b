#include "graphics/renderer/TextLines.h"

#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/FittedLine.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/TextBoxes.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace tvx {

namespace {

constexpr double minimumFittedSize = 6;
constexpr double italicSlant = 0.2;
// From this size on Qt fills every glyph's outline on every frame instead of
// copying it from its glyph cache.
constexpr double outlineGlyphSize = 64;

// A large line on an unscaled painter is drawn from a still picture of it in
// the layer cache, painted once per quarter-pixel position. False when the
// painter scales or slants, or the line is too big for the cache.
bool drawLinePicture(Renderer &renderer, QPainter &painter, const TypesetLine &line, const QString &key, double x,
                     double baseline, bool italic)
{
    const QTransform &t = painter.transform();
    if (t.type() > QTransform::TxTranslate)
        return false;
    const QPointF at = t.map(QPointF(x, baseline));
    const QPointF whole(std::floor(at.x()), std::floor(at.y()));
    const int qx = int((at.x() - whole.x()) * 4);
    const int qy = int((at.y() - whole.y()) * 4);
    // Room for the slant, overhanging glyphs and accents above the ascent.
    const double pad = std::ceil(0.3 * (line.ascent + line.descent)) + 2;
    const QPointF origin(pad, pad + std::ceil(line.ascent));
    const QSizeF size(std::ceil(line.width) + 2 * pad, std::ceil(line.ascent + line.descent) + 2 * pad);
    const QString fullKey = QStringLiteral("tline|") + (italic ? "i" : "u") + QString::number(qx) + ',' +
                            QString::number(qy) + '|' + key;
    const QImage picture = renderer.layerImage(fullKey, size, [&](QPainter &p) {
        p.translate(origin.x() + qx / 4.0, origin.y() + qy / 4.0);
        if (italic)
            p.shear(-italicSlant, 0);
        line.draw(p, 0, 0);
    });
    if (picture.isNull())
        return false;
    painter.save();
    painter.resetTransform();
    painter.drawImage(whole - origin, picture);
    painter.restore();
    return true;
}

// The width of the painter's device in the painter's units: no line drawn
// shows more of itself.
double deviceRoom(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    const QTransform &t = painter.worldTransform();
    const double scale = std::hypot(t.m11(), t.m12());
    if (!device || !(scale > 1e-3))
        return 8192;
    return device->width() / scale;
}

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
    if (!(maxWidth > 0) || !(width > maxWidth))
        return size;
    const double fitted = std::floor(size * maxWidth / width * 0.98);
    return fitted <= minimumFittedSize ? minimumFittedSize : fitted;
}

double drawText(Renderer &renderer, QPainter &painter, const QString &whole, const QString &fontName,
                double size, const RGBA &color, double x, double centerY, TextAlign align, double maxWidth,
                bool italic)
{
    if (whole.isEmpty() || !(size > 0))
        return 0;
    // What passes the painter's device cannot show, even at the smallest size a fit draws.
    const double smallest = maxWidth > 0 ? std::min(size, minimumFittedSize) : size;
    const QString text = shownText(whole, shownCharacters(smallest, deviceRoom(painter)));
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
    const double baseline = centerY + (line->ascent - line->descent) / 2;

    if (fitted >= outlineGlyphSize) {
        const QString key = fontName + '|' + QString::number(qRound64(fitted * 100)) + '|' +
                            line->color.name(QColor::HexArgb) + '|' + text;
        if (drawLinePicture(renderer, painter, *line, key, startX, baseline, italic))
            return w;
    }
    if (!italic) {
        line->draw(painter, startX, baseline);
        return w;
    }
    // The slant leans glyph tops to the right about the baseline, so width
    // and baseline stay those of the upright line.
    painter.save();
    painter.translate(startX, baseline);
    painter.shear(-italicSlant, 0);
    line->draw(painter, 0, 0);
    painter.restore();
    return w;
}

double smallestTextSize(const DrawContext &dc)
{
    return smallestTextSize(dc.height);
}

double drawText(DrawContext &dc, const QString &text, const QString &fontName, double size, const RGBA &color,
                double x, double centerY, TextAlign align, double maxWidth, bool italic, double floorShare)
{
    if (text.isEmpty() || !(size > 0))
        return 0;
    const FittedLine fit = fittedLine(dc.renderer, text, fontName, size, maxWidth, floorShare, smallestTextSize(dc));
    const double w =
        drawText(dc.renderer, dc.painter, fit.text, fontName, fit.size, color, x, centerY, align, 0, italic);
    if (w > 0 && notingLines())
        noteLine(dc, fit.text, fontName, fit.size, x, centerY, align, italic);
    return w;
}

QString numbered(int number, const QString &name)
{
    const QString upper = shownLine(name).toUpper();
    return number >= 1 ? QString::number(number) + QStringLiteral("  ") + upper : upper;
}

} // namespace tvx
