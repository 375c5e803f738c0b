#include "football/drawing/Crest.h"

#include "football/Match.h"
#include "football/drawing/FootballPaint.h"
#include "football/drawing/TextBoxes.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/Renderer.h"

#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace tvx {

namespace {

// The first character as the reader sees it (an accent or emoji whole).
QString initial(const QString &text)
{
    // One character is a few code units at most: a long name is not read whole.
    const QString start = text.left(64);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, start);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? start.left(end).toUpper() : QString();
}

const QString &monogramFont = *new QString(QStringLiteral("AvenirNext-Heavy"));

void paintMonogram(Renderer &renderer, QPainter &p, const Team &team, const FittedLine &letter, const QRectF &square)
{
    const double d = square.width();
    p.setPen(Qt::NoPen);
    p.setBrush(Renderer::color(team.primary));
    p.drawEllipse(square);
    QPen ring(Renderer::color(team.tertiary));
    ring.setWidthF(std::max(0.06 * d, 1.0));
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(square.adjusted(0.05 * d, 0.05 * d, -0.05 * d, -0.05 * d));
    drawText(renderer, p, letter.text, monogramFont, letter.size, team.secondary, square.center().x(),
             square.center().y(), TextAlign::center);
}

QString colorKey(const RGBA &c)
{
    return QString::number(c.r) + ',' + QString::number(c.g) + ',' + QString::number(c.b) + ','
        + QString::number(c.a);
}

// The disc is the same picture on every frame: painted once per look and
// size, and placed on whole pixels. Its letter is fitted as any line on air,
// at the size it lands at on the picture.
void drawMonogram(DrawContext &dc, const Team &team, const QRectF &rect)
{
    const double d = std::min(rect.width(), rect.height());
    const QRectF square(rect.center().x() - d / 2, rect.center().y() - d / 2, d, d);
    const double side = std::ceil(d) + 2;
    const FittedLine letter = footballLine(dc, initial(team.short_), monogramFont, 0.5 * d, 0.9 * d);
    const QString key = "monogram|" + QString::number(qRound64(d * 100)) + '|' + colorKey(team.primary) + '|'
        + colorKey(team.secondary) + '|' + colorKey(team.tertiary) + '|' + QString::number(qRound64(letter.size * 100))
        + '|' + letter.text;
    const QImage image = dc.renderer.layerImage(key, QSizeF(side, side), [&](QPainter &q) {
        paintMonogram(dc.renderer, q, team, letter, QRectF((side - d) / 2, (side - d) / 2, d, d));
    });
    if (image.isNull())
        paintMonogram(dc.renderer, dc.painter, team, letter, square);
    else
        dc.painter.drawImage(
            QPointF(std::round(rect.center().x() - side / 2), std::round(rect.center().y() - side / 2)), image);
    // A letter that leaves no ink (a zero-width space) is no line.
    if (textWidth(dc.renderer, letter.text, monogramFont, letter.size) > 0)
        noteLine(dc, letter.text, monogramFont, letter.size, square.center().x(), square.center().y(),
                 TextAlign::center, false);
}

// The crest with its shadow is drawn once per size and kept: a blur on
// every frame would cost more than the rest of the layer.
void drawShadowedImage(DrawContext &dc, const QString &path, const QImage &image, const QRectF &rect, double k)
{
    const QRectF fitted = Renderer::aspectFit(image.size(), rect);
    if (fitted.isEmpty())
        return;
    const Shadow shadow{0, 4 * k, 12 * k, RGBA{0, 0, 0, 0.45}};
    const double pad = std::ceil(shadow.blur + shadow.dy) + 2;
    const QSizeF size(std::ceil(fitted.width() + 2 * pad), std::ceil(fitted.height() + 2 * pad));
    const QString key = "crest|" + path + '|' + QString::number(qRound64(fitted.width() * 10)) + '|'
        + QString::number(qRound64(fitted.height() * 10)) + '|' + QString::number(qint64(k * 1000));
    const QImage card = dc.renderer.layerImage(key, size, [&](QPainter &q) {
        const QRectF at(pad, pad, fitted.width(), fitted.height());
        drawWithShadow(q, at, shadow, [&](QPainter &r) { r.drawImage(at, image); });
    });
    if (card.isNull()) {
        drawWithShadow(dc.painter, fitted, shadow, [&](QPainter &r) { r.drawImage(fitted, image); });
        return;
    }
    dc.painter.drawImage(QRectF(fitted.left() - pad, fitted.top() - pad, size.width(), size.height()), card);
}

} // namespace

void drawCrest(DrawContext &dc, const Team &team, const QRectF &rect, double k, double alpha)
{
    if (!(alpha > 0.001) || rect.isEmpty())
        return;
    QPainter &p = dc.painter;
    p.save();
    p.setOpacity(p.opacity() * std::min(alpha, 1.0));
    const QImage image = dc.renderer.image(team.crestPath);
    if (!image.isNull()) {
        drawShadowedImage(dc, *team.crestPath, image, rect, k);
    } else {
        drawMonogram(dc, team, rect);
    }
    p.restore();
}

} // namespace tvx
