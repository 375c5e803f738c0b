/*
 * Gives the church cards their common easing, colours, text trimming and painting steps. The
 * functions stand alone, and only the Brazilian locale is kept between calls. Where a painting
 * step changes opacity, clip or transform, it does so between save and restore, so the caller's
 * settings come back.
 */
#include "church/drawing/ChurchDrawing.h"

#include "graphics/Blur.h"
#include "graphics/renderer/TextLines.h"

#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace tvx::church {

QString upper(const QString &text)
{
    // Allocated once and never deleted, so it can still be used while other statics are destroyed
    // at exit.
    static const QLocale &brazil = *new QLocale(QLocale::Portuguese, QLocale::Brazil);
    return brazil.toUpper(text);
}

double clamp01(double value)
{
    // NaN fails the comparison and gives 0, so it never reaches the easing or the opacities.
    return value > 0 ? std::min(value, 1.0) : 0.0;
}

double easeOut(double p)
{
    const double rest = 1 - clamp01(p);
    return 1 - rest * rest * rest;
}

RGBA tagTextColor(const RGBA &accent)
{
    // Green weighs most: pure green gives 0.587 and keeps white text, yellow gives 0.886 and gets
    // the dark one.
    const double luminance = 0.299 * accent.r + 0.587 * accent.g + 0.114 * accent.b;
    return luminance > 0.6 ? RGBA{0.06, 0.07, 0.10, 1} : RGBA{1, 1, 1, 1};
}

double placementUnit(double k, double scale)
{
    return k * std::max(scale, 0.3);
}

void lightSweep(QPainter &painter, const QRectF &rect, double radius, double progress, double alpha)
{
    // The conditions are written as negations so that NaN also returns here.
    if (!(progress > 0 && progress < 1) || !(alpha > 0.001) || rect.isEmpty())
        return;
    painter.save();
    painter.setOpacity(alpha);
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    QPainterPath outline;
    outline.addRoundedRect(rect, r, r);
    painter.setClipPath(outline, Qt::IntersectClip);
    // The 80 is output pixels: a small card still gets a visible band.
    const double band = std::max(1.6 * rect.height(), 80.0);
    // The band starts and ends wholly outside the rect, so it never pops in. For a height of 100
    // it is 160 wide, and its middle runs from left - 160 to right + 160.
    const double mid = rect.left() - band + progress * (rect.width() + 2 * band);
    QLinearGradient gradient(QPointF(mid - band / 2, rect.top()), QPointF(mid + band / 2, rect.bottom()));
    gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0));
    gradient.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0.32f));
    gradient.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    painter.fillRect(rect, gradient);
    painter.restore();
}

void accentGlow(QPainter &painter, const QSizeF &frame, const QPointF &centre, double radius, const RGBA &accent,
                double opacity)
{
    if (!(radius > 0))
        return;
    QRadialGradient glow(centre, radius);
    glow.setColorAt(0, QColor::fromRgbF(float(accent.r), float(accent.g), float(accent.b), 0.75f));
    glow.setColorAt(1, QColor::fromRgbF(float(accent.r), float(accent.g), float(accent.b), 0));
    painter.save();
    painter.setOpacity(opacity);
    painter.fillRect(QRectF(QPointF(0, 0), frame), glow);
    painter.restore();
}

bool drawStill(QPainter &painter, const QPointF &topLeft, const QImage &image)
{
    if (painter.transform().type() > QTransform::TxTranslate)
        return false;
    // The position is mapped before the transform is reset; afterwards the painter counts in
    // device pixels.
    const QPointF at = painter.transform().map(topLeft);
    painter.save();
    painter.resetTransform();
    painter.drawImage(QPoint(int(std::lround(at.x())), int(std::lround(at.y()))), image);
    painter.restore();
    return true;
}

void paintWithShadow(QPainter &painter, double dy, double blur, double alpha,
                     const std::function<void(QPainter &)> &draw)
{
    QPaintDevice *device = painter.device();
    if (!device || device->width() < 1 || device->height() < 1) {
        draw(painter);
        return;
    }
    QImage shape(device->width(), device->height(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter sp(&shape);
        sp.setRenderHints(painter.renderHints());
        // Only the hints and the transform are carried over, so `draw` has to set its own pen,
        // font and opacity.
        sp.setTransform(painter.transform());
        draw(sp);
    }
    QImage shade = shape;
    {
        QPainter sp(&shade);
        // SourceIn keeps the coverage of the shape and replaces its colour: a half-covered pixel
        // becomes black at half of `alpha`. `shape` itself keeps its colours for the second
        // drawImage.
        sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        sp.fillRect(shade.rect(), QColor::fromRgbF(0, 0, 0, float(alpha)));
    }
    blurImage(shade, blur / 2);
    painter.save();
    painter.resetTransform();
    painter.drawImage(QPointF(0, dy), shade);
    painter.drawImage(QPointF(0, 0), shape);
    painter.restore();
}

QStringList keepLines(Renderer &renderer, const QStringList &lines, int maxLines, const QString &font,
                      double size, double maxWidth)
{
    maxLines = std::max(maxLines, 1);
    if (lines.size() <= maxLines)
        return lines;
    QStringList kept = lines.mid(0, maxLines);
    QString last = kept.back();
    const QString ellipsis = QStringLiteral("…");
    // Whole words go from the end. A single word that is too wide stays, so the result can still
    // exceed maxWidth.
    while (textWidth(renderer, last + ellipsis, font, size) > maxWidth && last.contains(u' '))
        last.truncate(last.lastIndexOf(u' '));
    kept.back() = last + ellipsis;
    return kept;
}

} // namespace tvx::church
