// The tithes-and-offerings layer: what its layouts share, and the card.

#include "church/drawing/OfferingDrawing.h"

#include "church/ChurchGraphics.h"
#include "church/drawing/ChurchDrawing.h"
#include "church/drawing/ChurchLayers.h"
#include "church/drawing/TextWrap.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/FittedLine.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/SafeArea.h"
#include "graphics/renderer/TextLines.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace tvx {

namespace {

FittedLines fitLines(Renderer &renderer, const QString &text, const QString &font, double start, double smallest,
                     int maxLines, int most, double maxWidth)
{
    FittedLines f{wrap(renderer, text, font, start, maxWidth, maxLines), start};
    while (f.lines.size() > maxLines && f.size > smallest) {
        f.size *= 0.92;
        f.lines = wrap(renderer, text, font, f.size, maxWidth, maxLines);
    }
    if (f.lines.size() > maxLines)
        f.lines = church::keepLines(renderer, wrap(renderer, text, font, f.size, maxWidth, most), most, font, f.size,
                                    maxWidth);
    return f;
}

} // namespace

FittedLines fittedWrap(DrawContext &dc, const QString &slot, const QString &text, const QString &font, double start,
                       double smallest, int maxLines, double maxWidth)
{
    // The size is tested before each step, so it may end one step below the smallest.
    const double last = 0.92 * smallest;
    const int most = std::clamp(int(dc.height / (1.15 * last)), std::max(maxLines, 1), 400);
    // Only what can show is laid out, off the output's thread.
    const QString shown = wrapShown(text, most, last, maxWidth);
    const QString key = "fit|" + font + '|' + QString::number(start) + '|' + QString::number(smallest) + '|' +
                        QString::number(maxLines) + '|' + QString::number(most) + '|' + QString::number(maxWidth) +
                        '|' + shown;
    Renderer &renderer = dc.renderer;
    const auto laid = renderer.textLayout<FittedLines>(
        slot, key, [&renderer, shown, font, start, smallest, maxLines, most, maxWidth] {
            return fitLines(renderer, shown, font, start, smallest, maxLines, most, maxWidth);
        });
    return laid ? *laid : FittedLines{{}, start};
}

void drawQR(Renderer &renderer, QPainter &painter, const QImage &image, const QRectF &rect, double k, double alpha)
{
    if (!(rect.width() > 0) || !(rect.height() > 0))
        return;
    // The plate and its shadow are cached: the blur is costly and the plate rarely changes size.
    const double pad = std::ceil(6 * k + 30 * k) + 2;
    const double pw = std::round(rect.width());
    const double ph = std::round(rect.height());
    const QString key = "qrplate|" + QString::number(qint64(pw)) + '|' + QString::number(qint64(ph)) + '|' +
                        QString::number(qint64(k * 1000));
    const QImage plate = renderer.layerImage(key, QSizeF(pw + 2 * pad, ph + 2 * pad), [&](QPainter &p) {
        church::paintWithShadow(p, 6 * k, 20 * k, 0.35, [&](QPainter &q) {
            Renderer::fill(q, QRectF(pad, pad, pw, ph), RGBA{1, 1, 1, 1}, std::min({pw / 2, 16 * k, ph / 2}));
        });
    });
    painter.save();
    painter.setOpacity(painter.opacity() * alpha);
    const QRectF padded(rect.left() - pad, rect.top() - pad, rect.width() + 2 * pad, rect.height() + 2 * pad);
    if (plate.isNull())
        Renderer::fill(painter, rect, RGBA{1, 1, 1, 1}, std::min({rect.width() / 2, 16 * k, rect.height() / 2}));
    else if (!church::drawStill(painter, padded.topLeft(), plate))
        painter.drawImage(padded, plate);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRectF inner = rect.adjusted(0.06 * rect.width(), 0.06 * rect.height(), -0.06 * rect.width(),
                                       -0.06 * rect.height());
    // At rest the code is copied from a picture scaled once to its place;
    // while it pops it is scaled on the fly.
    const QRectF fit = Renderer::aspectFit(image.size(), inner);
    const QSizeF whole(std::round(fit.width()), std::round(fit.height()));
    bool copied = false;
    if (painter.transform().type() <= QTransform::TxTranslate) {
        const QImage scaled = renderer.layerImage("qrcode|" + QString::number(image.cacheKey()), whole,
                                                  [&](QPainter &p) {
                                                      p.setRenderHint(QPainter::SmoothPixmapTransform, false);
                                                      p.drawImage(QRectF(QPointF(0, 0), whole), image);
                                                  });
        copied = !scaled.isNull() && church::drawStill(painter, fit.topLeft(), scaled);
    }
    if (!copied)
        Renderer::drawImage(painter, image, inner);
    painter.restore();
}

double drawInfoLines(Renderer &renderer, QPainter &painter, const std::vector<std::pair<QString, QString>> &rows,
                     const ChurchTheme &theme, double x, double top, double width, double size, bool center)
{
    const double rowH = 1.55 * size;
    const double labelSize = 0.72 * size;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString label = church::upper(rows[i].first);
        const QString &value = rows[i].second;
        const double lw = textWidth(renderer, label, theme.boldFont, labelSize);
        const double vw = textWidth(renderer, value, theme.boldFont, size);
        const double yc = top + rowH * (double(i) + 0.5);
        const double free = width - lw - 0.5 * size;
        const double fv = std::min(free, vw);
        const double x0 = center ? x + (free - fv) / 2 : x;
        drawText(renderer, painter, label, theme.boldFont, labelSize, theme.accentColor, x0, yc);
        drawText(renderer, painter, value, theme.boldFont, size, theme.textColor, x0 + lw + 0.5 * size, yc,
                 TextAlign::left, std::max(fv, 10.0));
    }
    return rowH * double(rows.size());
}

void drawPoppedQR(const OfferingFrame &f, const QRectF &rect, double u)
{
    if (f.qr.isNull() || !(f.pop > 0.001))
        return;
    QPainter &p = f.dc.painter;
    p.save();
    p.translate(rect.center());
    p.scale(f.pop, f.pop);
    p.translate(-rect.center());
    drawQR(f.dc.renderer, p, f.qr, rect, u, f.v);
    p.restore();
}

namespace {

QImage qrImageOf(Renderer &renderer, const ChurchGraphics &c)
{
    switch (c.offeringSettings.qrSource) {
    case OfferingQRSource::pix: return c.offeringQR;
    case OfferingQRSource::image: return renderer.image(c.offeringSettings.qrImagePath);
    case OfferingQRSource::none: break;
    }
    return {};
}

// Back-eased: overshoots to about 1.1 near v = 0.7, then settles at 1.
double popProgress(double v)
{
    const double d = church::clamp01((v - 0.3) / 0.7) - 1;
    return 1 + 2.70158 * d * d * d + 1.70158 * d * d;
}

void drawCard(const OfferingFrame &f, const QRectF &safe)
{
    DrawContext &dc = f.dc;
    const ChurchTheme &theme = f.c.theme;
    const bool hasQR = !f.qr.isNull();
    // No wider than the safe area, at a smaller unit when it must.
    double u = church::placementUnit(dc.k, f.o.placement.scale);
    u = std::min(u, safe.width() / (60 + (hasQR ? 236 + 32 : 0) + 780));
    const double Q = hasQR ? 236 * u : 0;
    const FittedLines message =
        fittedWrap(dc, QStringLiteral("offering|message"), f.message, theme.font, 26 * u, 18 * u, 3, 780 * u);
    const double nm = double(message.lines.size());
    const double nr = double(f.rows.size());
    const double columnH = 50 * u + nm * 1.3 * message.size + (nr > 0 ? 14 * u : 0) + nr * 1.55 * 27 * u;
    const double H = 60 * u + std::max(columnH, Q);
    const double W = 60 * u + (hasQR ? Q + 32 * u : 0) + 780 * u;
    const QRectF card =
        keptInside(QRectF(dc.width * f.o.placement.x - W / 2, dc.height * f.o.placement.y - H / 2, W, H), safe)
            .translated(0, (1 - f.slide) * 30 * u);
    if (W > 1 && H > 1)
        dc.renderer.glass(dc.painter, card, 24 * u, theme.panelColor, u, f.v, true);
    church::lightSweep(dc.painter, card, 24 * u, (f.v - 0.2) / 0.8, f.v * 0.5);

    const QRectF qr(card.left() + 30 * u, card.center().y() - Q / 2, Q, Q);
    drawPoppedQR(f, qr, u);

    const double xc = hasQR ? qr.right() + 32 * u : card.left() + 30 * u;
    const double yt = card.center().y() - columnH / 2;
    QPainter &p = dc.painter;
    p.save();
    p.setOpacity(f.v * f.text);
    const FittedLine title = fittedLine(dc.renderer, f.title, theme.boldFont, 40 * u, 780 * u);
    drawText(dc, title.text, theme.boldFont, title.size, theme.accentColor, xc, yt + 22 * u, TextAlign::left, 0, true);
    double y = yt + 50 * u;
    for (const QString &line : message.lines) {
        drawText(dc, line, theme.font, message.size, theme.textColor, xc, y + 0.65 * message.size, TextAlign::left,
                 780 * u);
        y += 1.3 * message.size;
    }
    if (!f.rows.empty())
        drawInfoLines(dc.renderer, p, f.rows, theme, xc, y + 14 * u, 780 * u, 27 * u, false);
    p.restore();
}

} // namespace

namespace {

// The bank-detail rows of the settings as far as a line shows them.
std::vector<std::pair<QString, QString>> shownRows(OfferingSettings o)
{
    for (QString *field : {&o.pixKey, &o.bank, &o.agency, &o.account, &o.holder, &o.document})
        *field = shownLine(*field);
    return o.infoLines();
}

} // namespace

void drawOffering(DrawContext &dc, const GraphicsState &state)
{
    // Far more than any layout shows (fittedWrap cuts what it lays out), so
    // that no frame works through a pasted book.
    constexpr qsizetype titleCharacters = 4000;
    constexpr qsizetype messageCharacters = 40000;
    const ChurchGraphics &c = state.part<ChurchGraphics>();
    const double v = c.offering.value(dc.time);
    if (!(v > Fade::shownThreshold))
        return;
    const OfferingSettings &o = c.offeringSettings;
    const OfferingFrame f{dc,
                          c,
                          o,
                          v,
                          qrImageOf(dc.renderer, c),
                          church::upper(shownStart(o.title, titleCharacters)),
                          shownStart(o.message, messageCharacters).trimmed(),
                          shownRows(o),
                          v > 0 ? church::easeOut(v / 0.8) : 0,
                          popProgress(v),
                          church::clamp01((v - 0.4) / 0.6)};
    switch (o.layout) {
    case OfferingLayout::card: drawCard(f, safeArea(state, dc.width, dc.height, dc.time)); break;
    case OfferingLayout::side: drawOfferingSide(f, state.global.margin); break;
    case OfferingLayout::fullscreen: drawOfferingFullscreen(f); break;
    }
}

} // namespace tvx
