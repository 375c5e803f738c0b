/*
 * Wraps a style and intercepts two drawing calls, for scroll bars and group-box frames. Large ones
 * go through paintCached under a key made from the style option; the rest pass straight to the
 * wrapped style. The keys must name each option value that alters the drawing, or one control
 * would show another's picture.
 */
#include "widgets/CachedStyle.h"

#include "widgets/PictureCache.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

namespace tvx {

namespace {

// Pieces smaller than this are cheaper to draw than to look up.
constexpr int smallestCached = 96;

// The part common to both keys; `piece` keeps the two kinds of picture apart.
QString optionKey(const char *piece, const QStyleOption &o)
{
    return QStringLiteral("tvx.%1.%2.%3.%4")
        .arg(QLatin1String(piece))
        .arg(uint(o.state))
        .arg(o.palette.cacheKey())
        .arg(int(o.direction));
}

} // namespace

void CachedStyle::installOnApplication()
{
    // The cast keeps a second call from wrapping the wrapper. The base is made anew from the
    // current style's name, and the application takes ownership of the new style.
    if (qApp && !dynamic_cast<CachedStyle *>(QApplication::style()))
        QApplication::setStyle(new CachedStyle(QApplication::style()->name()));
}

void CachedStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                     const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    // The longer side counts, so horizontal and vertical bars are treated alike.
    if (control != CC_ScrollBar || !bar || std::max(bar->rect.width(), bar->rect.height()) < smallestCached) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The slider position is part of the key, so each scroll step is a picture of its own.
    const QString key = optionKey("bar", *bar)
                        + QStringLiteral(".%1.%2.%3.%4.%5.%6.%7.%8.%9")
                              .arg(int(bar->orientation))
                              .arg(bar->minimum)
                              .arg(bar->maximum)
                              .arg(bar->sliderPosition)
                              .arg(bar->pageStep)
                              .arg(int(bar->upsideDown))
                              .arg(uint(bar->subControls))
                              .arg(uint(bar->activeSubControls))
                              .arg(int(bar->sliderValue));
    // The qualified call matters: an unqualified one would come back to this override instead of
    // reaching the wrapped style.
    paintCached(*painter, bar->rect, key,
                [&](QPainter &into) { QProxyStyle::drawComplexControl(control, option, &into, widget); });
}

void CachedStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const
{
    const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
    // Only the height is tested here; a wide but low frame is drawn directly.
    if (element != PE_FrameGroupBox || !frame || frame->rect.height() < smallestCached) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QString key = optionKey("group", *frame)
                        + QStringLiteral(".%1.%2.%3.%4")
                              .arg(frame->lineWidth)
                              .arg(frame->midLineWidth)
                              .arg(uint(frame->features))
                              .arg(int(frame->frameShape));
    paintCached(*painter, frame->rect, key,
                [&](QPainter &into) { QProxyStyle::drawPrimitive(element, option, &into, widget); });
}

} // namespace tvx
