#include "widgets/WrappingCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace tvx {

namespace {
constexpr int kWrap = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
}

WrappingCheckBox::WrappingCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingCheckBox::labelLeft() const
{
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this)
        + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
}

int WrappingCheckBox::lineHeight() const
{
    return std::max(style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this), fontMetrics().height());
}

QSize WrappingCheckBox::sizeHint() const
{
    return {labelLeft() + fontMetrics().horizontalAdvance(text()) + 2, lineHeight()};
}

QSize WrappingCheckBox::minimumSizeHint() const
{
    int longestWord = 0;
    for (const QString &word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        longestWord = std::max(longestWord, fontMetrics().horizontalAdvance(word));
    return {labelLeft() + longestWord + 2, lineHeight()};
}

int WrappingCheckBox::heightForWidth(int width) const
{
    const int textWidth = std::max(width - labelLeft(), 1);
    const int textHeight = fontMetrics().boundingRect(QRect(0, 0, textWidth, 100000), kWrap, text()).height();
    return std::max(lineHeight(), textHeight + (lineHeight() - fontMetrics().height()));
}

void WrappingCheckBox::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const int line = lineHeight();
    QStyleOptionButton box = option;
    box.rect = QRect(0, 0, style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this), line);
    const int indicatorHeight = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    box.rect.setTop((line - indicatorHeight) / 2);
    box.rect.setHeight(indicatorHeight);
    p.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);
    const QRect label(labelLeft(), (line - fontMetrics().height()) / 2, width() - labelLeft(), height());
    p.drawItemText(label, kWrap, palette(), isEnabled(), text(), QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = fontMetrics().boundingRect(label, kWrap, text()).adjusted(-1, 0, 1, 1);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

} // namespace tvx
