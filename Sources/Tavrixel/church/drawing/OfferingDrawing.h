#pragma once

#include "church/ChurchSettings.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class QPainter;

namespace tvx {

class Renderer;
struct ChurchGraphics;
struct DrawContext;
struct GraphicsState;

// Lines of a text wrapped at `start`, shrunk by 0.92 while more than
// `maxLines` are needed and the size is above `smallest` (never below 60 %
// of `start`); a text that still
// needs more keeps the lines that fit the frame's height, the last cut with
// "…". Laid out through the renderer's text layouts under `slot`: none yet
// (no lines) while a live output waits for the first.
struct FittedLines {
    QStringList lines;
    double size = 0;
};
FittedLines fittedWrap(DrawContext &dc, const QString &slot, const QString &text, const QString &font, double start,
                       double smallest, int maxLines, double maxWidth);

// How a text of a layout is fitted, in design pixels of its unit: shrunk from
// `start` toward `smallest` (never below 60 % of `start`) while it needs
// more than `lines`, then cut to them, the last with "…"; `lead` is its line
// height per size.
struct TextFit {
    double start = 0;
    double smallest = 0;
    int lines = 1;
    double lead = 1;
};

// The title and message block of a layout that keeps every text inside the
// safe area. Its height at unit u is u × `fixed` + the title's lines + (u ×
// `messageGap` + the message's lines, when there are any); its texts are
// `width` × u wide, or `column` pixels when `width` is 0.
struct OfferingBlock {
    TextFit title;
    TextFit message;
    double fixed = 0;
    double messageGap = 0;
    double width = 0;
    double column = 0;
};

// The block's texts at the largest unit up to the one asked whose block is no
// taller than `room`.
struct OfferingTexts {
    double u = 0;
    FittedLines title;
    FittedLines message;
    double textWidth = 0;
    double height = 0;
};

// The white plate with its shadow and the QR inside it, modules kept sharp.
void drawQR(Renderer &renderer, QPainter &painter, const QImage &image, const QRectF &rect, double k, double alpha);

// Label/value rows; returns their height, 1.55 x size per row. A value
// wider than its room shrinks to no less than 60 % of `size`, then is cut
// with "…".
double drawInfoLines(DrawContext &dc, const std::vector<std::pair<QString, QString>> &rows, const ChurchTheme &theme,
                     double x, double top, double width, double size, bool center);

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

// The frame's title and message in `block`, laid out through the renderer's
// text layouts under `slot`: none yet while a live output waits for the first.
std::shared_ptr<const OfferingTexts> fittedTexts(const OfferingFrame &f, const QString &slot,
                                                 const OfferingBlock &block, double u, double room);

// The QR at `rect`, scaled by the pop about its centre.
void drawPoppedQR(const OfferingFrame &f, const QRectF &rect, double u);

// Both keep their texts inside `safe`.
void drawOfferingSide(const OfferingFrame &f, const QRectF &safe);
void drawOfferingFullscreen(const OfferingFrame &f, const QRectF &safe);

} // namespace tvx
