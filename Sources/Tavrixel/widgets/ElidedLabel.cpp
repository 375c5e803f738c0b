#include "widgets/ElidedLabel.h"

#include <QPainter>

#include <algorithm>

namespace tvx {

namespace {
// Beyond what any line can show: a pasted book is measured no further.
constexpr int measuredRoom = 1000;
} // namespace

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget *parent) : QLabel(parent), mode_(mode)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    if (text == this->text())
        return;
    setText(text);
    setToolTip(text.size() > tooltipRoom ? text.left(tooltipRoom) + QChar(0x2026) : text);
}

QString ElidedLabel::shownText() const
{
    const QString whole = text();
    const int room = std::max(contentsRect().width() - 2 * margin(), 1);
    // Only the first characters can ever show: the cut is measured on them,
    // on one line.
    const QString line = whole.left(measuredRoom).simplified();
    const QString shown = fontMetrics().elidedText(line, mode_, room);
    const bool cutBefore = line.size() < whole.size() && shown == line;
    return cutBefore ? shown + QChar(0x2026) : shown;
}

QSize ElidedLabel::sizeHint() const
{
    const int margins = contentsMargins().left() + contentsMargins().right() + 2 * margin();
    return {fontMetrics().horizontalAdvance(text().left(measuredRoom).simplified()) + margins,
            QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height() + 2 * margin()}; }

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.setFont(font());
    p.drawText(contentsRect().adjusted(margin(), margin(), -margin(), -margin()),
               int(alignment()) | Qt::TextSingleLine, shownText());
}

} // namespace tvx
