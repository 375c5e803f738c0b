#pragma once

#include "church/ChurchSettings.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QPainter;

namespace tvx {

class Renderer;
struct ChurchGraphics;
struct DrawContext;
struct GraphicsState;

// Lines of a text wrapped at `start`, shrunk by 0.92 while more than
// `maxLines` are needed and the size is above `smallest`; a text that still
// needs more keeps the lines that fit the frame's height, the last cut with
// "…". Laid out through the renderer's text layouts under `slot`: none yet
// (no lines) while a live output waits for the first.
struct FittedLines {
    QStringList lines;
    double size = 0;
};
FittedLines fittedWrap(DrawContext &dc, const QString &slot, const QString &text, const QString &font, double start,
                       double smallest, int maxLines, double maxWidth);

// The white plate with its shadow and the QR inside it, modules kept sharp.
void drawQR(Renderer &renderer, QPainter &painter, const QImage &image, const QRectF &rect, double k, double alpha);

// Label/value rows; returns their height, 1.55 x size per row.
double drawInfoLines(Renderer &renderer, QPainter &painter, const std::vector<std::pair<QString, QString>> &rows,
                     const ChurchTheme &theme, double x, double top, double width, double size, bool center);

// What every offering layout takes from one frame.
struct OfferingFrame {
    DrawContext &dc;
    const ChurchGraphics &c;
    const OfferingSettings &o;
    double v = 0;          // layer alpha
    QImage qr;             // null: no QR block
    QString title;
    QString message;
    std::vector<std::pair<QString, QString>> rows;
    double slide = 0;      // entry slide progress
    double pop = 0;        // QR scale, overshooting
    double text = 0;       // text alpha factor
};

// The QR at `rect`, scaled by the pop about its centre.
void drawPoppedQR(const OfferingFrame &f, const QRectF &rect, double u);

void drawOfferingSide(const OfferingFrame &f, double margin);
void drawOfferingFullscreen(const OfferingFrame &f);

} // namespace tvx
