/*
 * Sizes and paints a push button whose appearance comes from a Look value and a lit flag. Changing
 * either asks the layout for a new size and schedules a repaint; painting then builds a key from
 * the state the picture depends on and hands the drawing to paintCached. Measuring and drawing use
 * the same fonts, paddings and gaps, so a change to the spacing in one has to be made in the other
 * too.
 */
#include "widgets/ActionButton.h"

#include "widgets/PictureCache.h"
#include "widgets/Symbols.h"
#include "widgets/Tally.h"
#include "widgets/ViewStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace tvx {

namespace {
constexpr int kDot = 7;
constexpr int kGap = 6;
constexpr int kLineGap = 3;
constexpr int kPadX = 14;
constexpr int kPadY = 8;
} // namespace

ActionButton::ActionButton(Look look, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), look_(std::move(look))
{
    // Painting reads look_.title; the base class's text is kept equal to it so that code asking
    // QAbstractButton for its text, accessibility included, gets the same words.
    setText(look_.title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus); // keys belong to the menus, never to a focused button
    // Without an action nothing is connected, because calling an empty std::function throws.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void ActionButton::setLook(Look look)
{
    look_ = std::move(look);
    setText(look_.title);
    updateGeometry();
    update();
}

void ActionButton::setLit(bool lit)
{
    // follow calls this after every signal of its source, so an unchanged state must cost no
    // layout or repaint.
    if (lit == lit_)
        return;
    lit_ = lit;
    // The light takes room: a button that is not prominent grows by 7 + 6 = 13 pixels when lit.
    updateGeometry();
    update();
}

QFont ActionButton::titleFont() const
{
    QFont f = font();
    f.setPixelSize(look_.prominent ? 17 : 14);
    f.setBold(true);
    return f;
}

QFont ActionButton::subtitleFont() const { return view::caption2Font(); }

int ActionButton::firstLineWidth() const
{
    const int em = QFontMetrics(titleFont()).height();
    int width = QFontMetrics(titleFont()).horizontalAdvance(look_.title);
    if (lit_ && !look_.prominent)
        width += kDot + kGap;
    // The symbol's slot is a full line height wide although paintFace draws it at 0.8 of that.
    if (!look_.icon.isEmpty())
        width += em + kGap;
    return width;
}

QSize ActionButton::sizeHint() const
{
    int width = firstLineWidth();
    int height = QFontMetrics(titleFont()).height();
    if (!look_.subtitle.isEmpty()) {
        const QFontMetrics sub(subtitleFont());
        width = std::max(width, sub.horizontalAdvance(look_.subtitle));
        height += kLineGap + sub.height();
    }
    // look_.height only raises the result: text lines of 17 and 13 give 17 + 3 + 13 + 16 = 49, so
    // a height of 60 wins and one of 40 does not.
    return {width + 2 * kPadX, std::max(look_.height, height + 2 * kPadY)};
}

void ActionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &colors = palette();
    // Whatever paintFace reads must be in this key, or an old picture would be shown after a
    // change. The texts go in last because a further arg call would replace a "%1" inside a title,
    // and QChar(31) keeps "ab" + "c" apart from "a" + "bc".
    const QString key = QStringLiteral("tvx.action.%1%2%3.%4.%5.%6.%7.%8")
                            .arg(int(lit_))
                            .arg(int(look_.prominent))
                            .arg(int(isDown()))
                            .arg(look_.tint.rgba())
                            .arg(colors.color(QPalette::WindowText).rgba())
                            .arg(colors.color(QPalette::ButtonText).rgba())
                            .arg(titleFont().key() + QChar(31) + subtitleFont().key())
                            .arg(look_.title + QChar(31) + look_.subtitle + QChar(31) + look_.icon);
    paintCached(p, rect(), key, [this](QPainter &into) { paintFace(into); });
}

void ActionButton::paintFace(QPainter &p) const
{
    const QColor secondary = palette().color(QPalette::WindowText);
    const bool strongBorder = lit_;
    const double border = look_.prominent ? (strongBorder ? 1.5 : 1.0) : (lit_ ? 1.5 : 1.0);
    // The pen is centred on the path, so the box is inset by half its width (0.75 for 1.5) to keep
    // the outline inside the widget.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, 11, 11);

    QColor stroke;
    if (look_.prominent) {
        QLinearGradient red(box.topLeft(), box.bottomLeft());
        red.setColorAt(0, QColor::fromRgbF(0.86f, 0.15f, 0.18f));
        red.setColorAt(1, QColor::fromRgbF(0.66f, 0.09f, 0.12f));
        p.fillPath(shape, red);
        stroke = QColor(255, 59, 48);
        stroke.setAlphaF(0.7f);
    } else if (lit_) {
        QColor fill = look_.tint;
        fill.setAlphaF(0.2f);
        p.fillPath(shape, fill);
        stroke = look_.tint;
        stroke.setAlphaF(0.9f);
    } else {
        QColor fill = secondary;
        fill.setAlphaF(0.1f);
        p.fillPath(shape, fill);
        stroke = secondary;
        stroke.setAlphaF(0.22f);
    }
    if (isDown())
        p.fillPath(shape, QColor(0, 0, 0, 40));
    p.setPen(QPen(stroke, border));
    p.drawPath(shape);

    const QColor ink = look_.prominent ? QColor(Qt::white) : palette().color(QPalette::ButtonText);
    const QFontMetrics tm(titleFont());
    const QFontMetrics sm(subtitleFont());
    const bool twoLines = !look_.subtitle.isEmpty();
    const int blockHeight = tm.height() + (twoLines ? kLineGap + sm.height() : 0);
    int y = (height() - blockHeight) / 2;
    // Centres light, symbol and title as one group; x must advance below by the same amounts
    // firstLineWidth adds.
    int x = (width() - firstLineWidth()) / 2;
    if (lit_ && !look_.prominent) {
        const QPointF centre(x + kDot / 2.0, y + tm.height() / 2.0);
        QColor glow = Tally::onAir();
        // Four translucent discs with radii from 7.5 down to 4.5 overlap, so the glow grows denser
        // towards the light.
        for (int r = 4; r >= 1; --r) {
            glow.setAlphaF(0.12f);
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(centre, kDot / 2.0 + r, kDot / 2.0 + r);
        }
        p.setBrush(Tally::onAir());
        p.drawEllipse(centre, kDot / 2.0, kDot / 2.0);
        x += kDot + kGap;
    }
    if (!look_.icon.isEmpty()) {
        const int em = tm.height();
        drawSymbol(p, QRectF(x, y + em * 0.1, em * 0.8, em * 0.8), look_.icon, ink);
        x += em + kGap;
    }
    p.setFont(titleFont());
    p.setPen(ink);
    p.drawText(QRect(x, y, width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter, look_.title);
    if (twoLines) {
        QColor faint = ink;
        faint.setAlphaF(0.75f);
        p.setPen(faint);
        p.setFont(subtitleFont());
        p.drawText(QRect(0, y + tm.height() + kLineGap, width(), sm.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                   look_.subtitle);
    }
}

} // namespace tvx
