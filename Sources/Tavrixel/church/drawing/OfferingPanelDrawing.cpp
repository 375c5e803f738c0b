// The offering's side panel against the right edge and its full-frame page.

#include "church/ChurchGraphics.h"
#include "church/drawing/ChurchDrawing.h"
#include "church/drawing/OfferingDrawing.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/FittedLine.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/SafeArea.h"
#include "graphics/renderer/TextBoxes.h"
#include "graphics/renderer/TextLines.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>

namespace tvx {

// Has fittedTexts settle the unit and height first, then stacks title, code, rows and message
// downwards by moving `y`. The constant steps of that stack are the ones summed in the block's
// `fixed`, so a spacing changed in one place must change in the other or the contents no longer
// match the panel.
void drawOfferingSide(const OfferingFrame &f, const QRectF &safe)
{
    DrawContext &dc = f.dc;
    const ChurchTheme &theme = f.c.theme;
    const bool hasQR = !f.qr.isNull();
    const double nr = double(f.rows.size());
    // No wider than the safe area, and no taller: at a smaller unit when it must.
    double unit = church::placementUnit(dc.k, f.o.placement.scale);
    // 560 is the text width of 492 plus 34 on both sides. A safe width of 448 gives a unit of 0.8;
    // an empty one is skipped, as it would bring the unit to 0.
    if (safe.width() > 0)
        unit = std::min(unit, safe.width() / 560);
    // The 404 is the code's 380 plus the 24 below it, and a row takes 1.55 x 24 = 37.2. With a
    // code and three rows `fixed` is 34 + 20 + 404 + 111.6 + 34 = 603.6.
    const OfferingBlock block{{40, 26, 2, 1.2}, {24, 17, 5, 1.3}, 34 + 20 + (hasQR ? 404 : 0) + nr * 1.55 * 24 + 34,
                              16, 492, 0};
    const auto texts = fittedTexts(f, QStringLiteral("offering|side"), block, unit, safe.height());
    // The panel's height depends on the texts, so the glass waits with them.
    if (!texts)
        return;
    // From here on the fitted unit counts, which may be smaller than `unit`; `H` was measured with
    // it.
    const double u = texts->u;
    const FittedLines &title = texts->title;
    const FittedLines &message = texts->message;
    const double inner = texts->textWidth;
    const double H = texts->height;
    const double W = 560 * u;
    const double left = safe.right() - W + (1 - f.slide) * 60 * u;
    // Just the top is taken from the rectangle moved inside the safe area. Its left is ignored,
    // since that move would cancel the slide in from the right.
    const double top = keptInside(QRectF(left, dc.height * f.o.placement.y - H / 2, W, H), safe).top();
    const QRectF panel(left, top, W, H);
    if (W > 1 && H > 1)
        dc.renderer.glass(dc.painter, panel, 26 * u, theme.panelColor, u, f.v, true);
    church::lightSweep(dc.painter, panel, 26 * u, (f.v - 0.2) / 0.8, f.v * 0.5);

    QPainter &p = dc.painter;
    const double mid = panel.center().x();
    double y = top + 34 * u;
    p.save();
    p.setOpacity(f.v * f.text);
    for (const QString &line : title.lines) {
        drawText(dc, line, theme.boldFont, title.size, theme.accentColor, mid, y + 0.575 * title.size,
                 TextAlign::center, inner, true);
        // The same 1.2 as the title's lead in the block, which the height was computed with.
        y += 1.2 * title.size;
    }
    // Ends the text opacity before the code is drawn: drawQR multiplies what it finds by the layer
    // alpha, so the code would otherwise fade twice.
    p.restore();
    y += 20 * u;
    if (hasQR) {
        drawPoppedQR(f, QRectF(mid - 190 * u, y, 380 * u, 380 * u), u);
        y += 380 * u + 24 * u;
    }
    p.save();
    p.setOpacity(f.v * f.text);
    const double rowsH = drawInfoLines(dc, f.rows, theme, left + 34 * u, y, inner, 24 * u, true);
    // The gap of 16 goes with the message, just as textsAt counts it for a message with lines.
    if (!message.lines.isEmpty()) {
        y += rowsH + 16 * u;
        for (const QString &line : message.lines) {
            drawText(dc, line, theme.font, message.size, theme.textColor, mid, y + 0.65 * message.size,
                     TextAlign::center, inner);
            y += 1.3 * message.size;
        }
    }
    p.restore();
}

namespace {

// Tries the chosen picture, then a ready-made opaque page, then colour and glow painted
// separately. Runs under the layer alpha set by the caller, which is what fades the picture and
// the colour in.
void drawPageBackground(const OfferingFrame &f)
{
    DrawContext &dc = f.dc;
    QPainter &p = dc.painter;
    const QImage picture = dc.renderer.filledBackground(f.o.bgImagePath, dc.width, dc.height, 0.45);
    if (!picture.isNull()) {
        p.drawImage(QRectF(0, 0, dc.width, dc.height), picture);
        return;
    }
    const RGBA &panel = f.c.theme.panelColor;
    const RGBA &accent = f.c.theme.accentColor;
    const QSizeF frame(dc.width, dc.height);
    const QString key = "offerglow|" + QString::number(accent.r) + ',' + QString::number(accent.g) + ',' +
                        QString::number(accent.b) + ',' + QString::number(accent.a);
    // At rest the page is opaque: the colour and its glow as one picture,
    // copied over the frame.
    if (f.v >= 1 && p.transform().type() == QTransform::TxNone) {
        // This picture contains the panel colour as well, so the colour joins the key. The panel's
        // alpha is left out because the fill uses 1.
        const QString pageKey = key + "|page|" + QString::number(panel.r) + ',' + QString::number(panel.g) + ',' +
                                QString::number(panel.b);
        const QImage page = dc.renderer.layerImage(pageKey, frame, [&](QPainter &g) {
            Renderer::fill(g, QRectF(QPointF(0, 0), frame), RGBA{panel.r, panel.g, panel.b, 1});
            church::accentGlow(g, frame, QPointF(0.3 * dc.width, 0.5 * dc.height), 0.7 * dc.height, accent, 0.22);
        });
        // A picture missing or of another size than the frame would leave parts uncovered, so the
        // separate painting below takes over.
        if (!page.isNull() && page.size() == QSize(int(dc.width), int(dc.height))) {
            p.save();
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QPointF(0, 0), page);
            p.restore();
            return;
        }
    }
    Renderer::fill(p, QRectF(0, 0, dc.width, dc.height), RGBA{panel.r, panel.g, panel.b, 1});
    // A still glow over the whole frame: painted once, then only copied.
    const QImage glow = dc.renderer.layerImage(key, frame, [&](QPainter &g) {
        church::accentGlow(g, frame, QPointF(0.3 * dc.width, 0.5 * dc.height), 0.7 * dc.height, accent, 1);
    });
    // Replaces the layer alpha: the glow shows at its own strength from the first frame.
    if (glow.isNull()) {
        church::accentGlow(p, frame, QPointF(0.3 * dc.width, 0.5 * dc.height), 0.7 * dc.height, accent, 0.22);
        return;
    }
    p.save();
    p.setOpacity(0.22);
    p.drawImage(QPointF(0, 0), glow);
    p.restore();
}

} // namespace

// Places the background and the code from the frame's own size and draws them before asking for
// the texts, so they already show while the first text layout is pending. The text then uses its
// fitted unit, while the code keeps to `k`.
void drawOfferingFullscreen(const OfferingFrame &f, const QRectF &safe)
{
    DrawContext &dc = f.dc;
    const ChurchTheme &theme = f.c.theme;
    const double k = dc.k;
    const double w = dc.width;
    const double h = dc.height;
    QPainter &p = dc.painter;
    p.save();
    p.setOpacity(f.v);
    if (backgroundsDrawn())
        drawPageBackground(f);
    p.restore();

    const bool hasQR = !f.qr.isNull();
    // The text column, inside the safe width.
    const double left = std::max(hasQR ? 0.5 * w : 0.12 * w, safe.left());
    const double column = std::min(hasQR ? 0.92 * w : 0.88 * w, safe.right()) - left;
    if (hasQR) {
        // The smaller of both shares keeps the square inside wide and tall frames alike: 1920 x
        // 1080 gives min(652.8, 604.8) = 604.8.
        const double side = std::min(0.34 * w, 0.56 * h);
        const QRectF qr(0.27 * w - side / 2, 0.5 * h - side / 2, side, side);
        drawPoppedQR(f, qr, k);
        // Centred under the code, clear of the safe edge and of the text column.
        const double room = 2 * std::min(qr.center().x() - safe.left(), left - 20 * k - qr.center().x());
        if (room > 0) {
            const FittedLine caption =
                fittedLine(dc.renderer, QStringLiteral("Aponte a câmera do celular"), theme.font, 26 * k, room);
            p.save();
            p.setOpacity(f.v * f.text);
            drawText(dc, caption.text, theme.font, caption.size, theme.textColor, qr.center().x(),
                     qr.bottom() + 40 * k, TextAlign::center);
            p.restore();
        }
    }
    const double nr = double(f.rows.size());
    // The title's lines as far apart as the side panel's: at 1.12 an accent
    // on a capital meets the line above.
    const OfferingBlock block{{70, 40, 2, 1.15}, {34, 22, 5, 1.32}, 30 + (nr > 0 ? 30 : 0) + nr * 1.55 * 34, 0, 0,
                              column};
    const auto texts = fittedTexts(f, QStringLiteral("offering|page"), block, k, safe.height());
    if (!texts)
        return;
    const double u = texts->u;
    const FittedLines &title = texts->title;
    const FittedLines &message = texts->message;
    // Centred on the frame, moved inside the safe area when it must.
    double y = keptInside(QRectF(left, 0.5 * h - texts->height / 2, column, texts->height), safe).top();
    p.save();
    p.setOpacity(f.v * f.text);
    for (const QString &line : title.lines) {
        drawText(dc, line, theme.boldFont, title.size, theme.accentColor, left, y + 0.575 * title.size,
                 TextAlign::left, column, true);
        y += block.title.lead * title.size;
    }
    y += 30 * u;
    for (const QString &line : message.lines) {
        drawText(dc, line, theme.font, message.size, theme.textColor, left, y + 0.66 * message.size, TextAlign::left,
                 column);
        // Must equal the message's lead in the block, or the rows below drift from the height that
        // was fitted.
        y += 1.32 * message.size;
    }
    if (!f.rows.empty())
        drawInfoLines(dc, f.rows, theme, left, y + 30 * u, column, 34 * u, false);
    p.restore();
}

} // namespace tvx
