/*
 * Paints a push button as a rounded tile whose colour, on look, symbol and progress bar are set
 * from outside. The single-value setters return early when nothing changes and otherwise ask for a
 * repaint; setTileStyle applies its style without comparing. paintEvent adds the pressed look and
 * draws the face through the picture cache, or directly while a partial underlay shows. paintFace
 * takes its text, font and symbol size from labelLayout, so what that returns is what appears.
 */
#include "streaming/views/TileButton.h"

#include "widgets/PictureCache.h"
#include "widgets/Symbols.h"
#include "widgets/Tally.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

namespace tvx {

QFont designFont(double size, QFont::Weight weight)
{
    QFont f;
    // Halves round away from zero, so 10.5 gives 11 pixels; the floor of 1 is there because QFont
    // rejects a pixel size of 0 or less.
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setWeight(weight);
    return f;
}

TileButton::TileButton(const TileButtonStyle &style, QWidget *parent) : QPushButton(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Must exist before setTileStyle, which reaches it through applyGlow. The widget owns the
    // effect once it is set.
    glow_ = new QGraphicsDropShadowEffect(this);
    glow_->setOffset(0, 0);
    glow_->setBlurRadius(8);
    setGraphicsEffect(glow_);
    setTileStyle(style);
}

void TileButton::setTileStyle(const TileButtonStyle &style)
{
    style_ = style;
    setFont(style_.font);
    setFixedHeight(int(std::lround(style_.height)));
    applyGlow();
    updateGeometry();
    update();
}

void TileButton::setOn(bool on)
{
    if (on == style_.on)
        return;
    style_.on = on;
    applyGlow();
    update();
}

void TileButton::setTint(const QColor &tint)
{
    if (tint == style_.tint)
        return;
    style_.tint = tint;
    applyGlow();
    update();
}

void TileButton::setSymbol(const QString &name)
{
    if (name == symbol_)
        return;
    symbol_ = name;
    // The symbol adds to the width in sizeHint, so the layout has to ask again; setOn and setTint
    // change only colours.
    updateGeometry();
    update();
}

void TileButton::setUnderlay(double fraction, const QColor &color)
{
    if (fraction == underlay_ && color == underlayColor_)
        return;
    underlay_ = fraction;
    underlayColor_ = color;
    update();
}

void TileButton::applyGlow()
{
    // Only a switched-on tile glows; an effect left enabled with a clear
    // colour would still cost a blur per paint.
    glow_->setColor(withOpacity(style_.tint, 0.45));
    glow_->setEnabled(style_.on);
}

QColor TileButton::labelColor() const
{
    return style_.on ? QColor(Qt::white) : withOpacity(palette().color(QPalette::ButtonText), 0.88);
}

QSize TileButton::sizeHint() const
{
    const QFontMetrics fm(style_.font);
    int w = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    if (!symbol_.isEmpty())
        w += fm.height() + (text().isEmpty() ? 0 : 5);
    return {w + 16, int(std::lround(style_.height))};
}

QSize TileButton::minimumSizeHint() const
{
    // Lets a layout squeeze the tile down to a square; labelLayout then shrinks or cuts the text.
    return {int(std::lround(style_.height)), int(std::lround(style_.height))};
}

TileButton::LabelLayout TileButton::labelLayout() const
{
    // Symbol and text on one line, centred; a label too long for a narrow
    // column first gets a smaller font (down to 3/4), then an ellipsis.
    LabelLayout l;
    const QFontMetrics fm(style_.font);
    const double boxW = width() - 1.0, boxH = height() - 1.0;
    l.symbolSide = symbol_.isEmpty() ? 0 : std::min<double>(fm.height(), boxH - 4);
    l.gap = l.symbolSide > 0 && !text().isEmpty() ? 5 : 0;
    const int room = std::max(0, int(boxW - 12 - l.symbolSide - l.gap));
    l.font = style_.font;
    const int full = l.font.pixelSize();
    // The floor is three quarters rounded up: a font of 11 pixels tries 11, 10 and 9, since 36 / 4
    // = 9. If none fits, the smallest stays set for the ellipsis. A font sized in points reports
    // -1 here and isn't shrunk.
    for (int size = full; full > 0 && size >= (full * 3 + 3) / 4; --size) {
        l.font.setPixelSize(size);
        if (QFontMetrics(l.font).horizontalAdvance(text()) <= room)
            break;
    }
    l.text = QFontMetrics(l.font).elidedText(text(), Qt::ElideRight, room);
    return l;
}

void TileButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isDown()) {
        p.setOpacity(0.7);
        // Scales about the centre; without the two shifts the tile would shrink towards its top
        // left corner.
        p.translate(box.center());
        p.scale(0.97, 0.97);
        p.translate(-box.center());
    }
    // A moving underlay (a progress) would only fill the cache.
    if (underlay_ > 0 && underlay_ < 1) {
        paintFace(p);
        return;
    }
    // Apart from the size, which goes along as rect(), a property that changes the face has to be
    // in the key, or tiles of different looks would share a picture. An underlay of 0 or 1 isn't
    // drawn and needs no place. Character 31 keeps symbol and text apart. The text goes in last,
    // so a "%1" in a label isn't taken for a placeholder.
    const QString key = QStringLiteral("tvx.tile.%1.%2.%3.%4.%5")
                            .arg(style_.tint.rgba())
                            .arg(int(style_.on))
                            .arg(style_.radius)
                            .arg(labelColor().rgba())
                            .arg(style_.font.key() + QChar(31) + symbol_ + QChar(31) + text());
    paintCached(p, rect(), key, [this](QPainter &into) { paintFace(into); });
}

void TileButton::paintFace(QPainter &p) const
{
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, style_.radius, style_.radius);
    p.fillPath(shape, withOpacity(style_.tint, style_.on ? 0.92 : 0.12));
    if (underlay_ > 0 && underlay_ < 1) {
        p.save();
        // The bar follows the rounded corners; restore lifts the clip again before the border,
        // half of which lies outside the shape.
        p.setClipPath(shape);
        p.fillRect(QRectF(box.left(), box.top(), box.width() * underlay_, box.height()), underlayColor_);
        p.restore();
    }
    p.setPen(QPen(withOpacity(style_.tint, style_.on ? 1.0 : 0.45), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);

    const QColor ink = labelColor();
    const LabelLayout label = labelLayout();
    const double side = label.symbolSide, gap = label.gap;
    const QFont &font = label.font;
    const QString &shown = label.text;
    const double textW = shown.isEmpty() ? 0 : QFontMetrics(font).horizontalAdvance(shown);
    double x = box.center().x() - (side + gap + textW) / 2;
    if (side > 0) {
        drawSymbol(p, QRectF(x, box.center().y() - side / 2, side, side), symbol_, ink);
        x += side + gap;
    }
    if (!shown.isEmpty()) {
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRectF(x, box.top(), textW + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    }
}

} // namespace tvx
