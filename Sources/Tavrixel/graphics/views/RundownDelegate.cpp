/*
 * Paints rundown rows directly from the model's roles, without a widget per row. layout() places
 * the parts from the right edge inwards (badge, style name, then the texts in what is left), and
 * paint() draws into those rectangles after the widget style has drawn the background. The height
 * depends on the font alone, so sizeHint() and layout() share textBlockHeight() and the margins
 * and have to change together.
 */
#include "graphics/views/RundownDelegate.h"

#include "graphics/views/RundownModel.h"
#include "widgets/ShownText.h"
#include "widgets/ViewStyle.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace tvx {

namespace {

constexpr int kMarginX = 8, kMarginY = 6, kBarWidth = 4, kBarHeight = 30, kGap = 10;
const QColor kOnAirRed(215, 40, 40);

QFont titleFont(const QFont &base)
{
    QFont f = base;
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont badgeFont()
{
    QFont f = view::caption2Font();
    f.setBold(true);
    return f;
}

int textBlockHeight(const QFont &base)
{
    // The 2 is the gap between title and subtitle, which layout() adds again when it places the
    // subtitle.
    return QFontMetrics(titleFont(base)).height() + 2 + QFontMetrics(view::calloutFont()).height();
}

} // namespace

RundownDelegate::Layout RundownDelegate::layout(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QRect r = option.rect.adjusted(kMarginX, kMarginY, -kMarginX, -kMarginY);
    Layout l;
    // The + 1 makes up for QRect::center() rounding down: in a row 46 high at y 0, the inner
    // rectangle covers 6 to 39, its centre is 22 and the bar covers 8 to 37, with 2 pixels free on
    // both sides.
    l.bar = QRect(r.left(), r.center().y() - kBarHeight / 2 + 1, kBarWidth, kBarHeight);
    // QRect::right() is the last pixel inside, so one more gives the edge that widths are
    // subtracted from.
    int right = r.right() + 1;
    if (index.data(RundownModel::OnAirRole).toBool()) {
        const QFontMetrics fm(badgeFont());
        const QSize size(fm.horizontalAdvance(badgeText()) + 12, fm.height() + 4);
        l.badge = QRect(QPoint(right - size.width(), r.center().y() - size.height() / 2 + 1), size);
        right = l.badge.left() - kGap;
    }
    const QFontMetrics sm(view::caption2Font());
    // At most a third of the row goes to the style name, so a long one cannot push out the title:
    // of 300 pixels it gets 100, even if it needs 140.
    const int styleWidth = std::min(sm.horizontalAdvance(index.data(RundownModel::StyleRole).toString()), r.width() / 3);
    l.style = QRect(right - styleWidth, r.top(), styleWidth, r.height());
    const int left = l.bar.right() + 1 + kGap;
    const int textRight = l.style.left() - kGap;
    const int titleHeight = QFontMetrics(titleFont(option.font)).height();
    const int top = r.center().y() - textBlockHeight(option.font) / 2 + 1;
    // In a very narrow row the right limit can lie left of the start; the width then stays at 0
    // instead of turning negative.
    l.title = QRect(left, top, std::max(0, textRight - left), titleHeight);
    l.subtitle = QRect(left, top + titleHeight + 2, l.title.width(), QFontMetrics(view::calloutFont()).height());
    return l;
}

QSize RundownDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // A text block of 34 gives 12 + 34 = 46, while one under 30 gives 42, because the bar still
    // has to fit.
    return {200, 2 * kMarginY + std::max(kBarHeight, textBlockHeight(option.font))};
}

void RundownDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Without this the style would draw the display text as well, underneath the title painted
    // below.
    opt.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget); // background and selection

    const Layout l = layout(option, index);
    const bool selected = option.state & QStyle::State_Selected;
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor secondary = text;
    secondary.setAlphaF(0.6);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The empty badge rectangle also serves as the off-air sign. The bar is then left out, but
    // layout() keeps its space, so titles line up in all rows.
    if (!l.badge.isEmpty()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(kOnAirRed);
        painter->drawRoundedRect(l.bar, 2, 2);
        painter->drawRoundedRect(l.badge, 8, 8);
        painter->setFont(badgeFont());
        painter->setPen(Qt::white);
        painter->drawText(l.badge, Qt::AlignCenter, badgeText());
    }
    const auto line = [&](const QRect &rect, const QFont &font, const QColor &color, const QString &value,
                          Qt::Alignment align) {
        painter->setFont(font);
        painter->setPen(color);
        painter->drawText(rect, int(align | Qt::AlignVCenter),
                          shown::elided(QFontMetrics(font), value, rect.width()));
    };
    line(l.title, titleFont(option.font), text, index.data(Qt::DisplayRole).toString(), Qt::AlignLeft);
    line(l.subtitle, view::calloutFont(), secondary, index.data(RundownModel::SubtitleRole).toString(), Qt::AlignLeft);
    line(l.style, view::caption2Font(), secondary, index.data(RundownModel::StyleRole).toString(), Qt::AlignRight);
    // The view passes the same painter on to other rows, so font, pen and brush must not leak out.
    painter->restore();
}

} // namespace tvx
