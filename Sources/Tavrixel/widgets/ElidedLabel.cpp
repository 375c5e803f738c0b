#include "widgets/ElidedLabel.h"

#include <algorithm>

namespace tvx {

namespace {
// Beyond what any line can show: a pasted book is measured no further.
constexpr int measuredRoom = 1000;
} // namespace

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    if (text == full_)
        return;
    full_ = text;
    setToolTip(text.size() > tooltipRoom ? text.left(tooltipRoom) + QChar(0x2026) : text);
    fit();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const int margins = contentsMargins().left() + contentsMargins().right() + 2 * margin();
    return {metrics.horizontalAdvance(full_.left(measuredRoom).simplified()) + margins, QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    fit();
}

void ElidedLabel::fit()
{
    const int room = std::max(contentsRect().width() - 2 * margin(), 1);
    // Only the first characters can ever show: the cut is measured on them,
    // on one line.
    const QString line = full_.left(measuredRoom).simplified();
    const QString shown = fontMetrics().elidedText(line, Qt::ElideRight, room);
    const bool cutBefore = line.size() < full_.size() && shown == line;
    QLabel::setText(cutBefore ? shown + QChar(0x2026) : shown);
}

} // namespace tvx
