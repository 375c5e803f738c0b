#include "widgets/ElidedLabel.h"

#include "widgets/ShownText.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tvx {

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

QStringList ElidedLabel::linesAt(int width) const
{
    const QString whole = text();
    const int room = std::max(width - contentsMargins().left() - contentsMargins().right() - 2 * margin(), 1);
    // Only the first characters can ever show: the cut is measured on them.
    QString rest = shown::head(whole).simplified();
    const bool cutBefore = rest.size() < whole.size();
    QStringList lines;
    const QFontMetrics metrics = fontMetrics();
    // Measured unrounded, as the cut below is: a line a fraction too wide
    // goes on to the next one rather than lose its end.
    const QFontMetricsF exact(font());
    while (int(lines.size()) + 1 < maxLines_ && exact.horizontalAdvance(rest) > room) {
        QTextLayout layout(rest, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        first.setLineWidth(room);
        layout.endLayout();
        const int taken = std::max(first.textLength(), 1);
        lines << rest.left(taken).trimmed();
        rest = rest.mid(taken).trimmed();
    }
    const QString shown = metrics.elidedText(rest, mode_, room);
    lines << (cutBefore && shown == rest ? shown + QChar(0x2026) : shown);
    return lines;
}

QString ElidedLabel::shownText() const { return linesAt(width()).join(u'\n'); }

void ElidedLabel::setMaxLines(int lines)
{
    maxLines_ = std::max(lines, 1);
    updateGeometry();
    update();
}

int ElidedLabel::heightForWidth(int width) const
{
    const int lines = text().isEmpty() ? 1 : int(linesAt(width).size());
    return lines * fontMetrics().lineSpacing() - fontMetrics().leading() + contentsMargins().top()
        + contentsMargins().bottom() + 2 * margin();
}

QSize ElidedLabel::sizeHint() const
{
    const int margins = contentsMargins().left() + contentsMargins().right() + 2 * margin();
    // Rounded up: a label given its own width never cuts its text.
    const qreal advance = QFontMetricsF(font()).horizontalAdvance(shown::head(text()).simplified());
    // QLabel's own hint would measure the whole text for one line's height.
    return {int(std::ceil(advance)) + margins, minimumSizeHint().height() + contentsMargins().top()
                                                   + contentsMargins().bottom()};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height() + 2 * margin()}; }

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.setFont(font());
    p.drawText(contentsRect().adjusted(margin(), margin(), -margin(), -margin()),
               int(alignment()) | (maxLines_ > 1 ? 0 : int(Qt::TextSingleLine)), shownText());
}

} // namespace tvx
