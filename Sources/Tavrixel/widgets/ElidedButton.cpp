#include "widgets/ElidedButton.h"

#include "widgets/ShownText.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace tvx {

namespace {
// Letters a squeezed button still shows, before its "…".
constexpr int fewestLetters = 3;
} // namespace

ElidedButton::ElidedButton(QWidget *parent) : QPushButton(parent)
{
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
}

int ElidedButton::textWidth() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    int width = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
    if (!icon().isNull())
        width -= iconSize().width() + 4;
    // The style's own room beside the text, as its size from contents leaves it.
    return std::max(width - style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this), 1);
}

QString ElidedButton::shownText() const
{
    return shown::elided(fontMetrics(), text(), textWidth());
}

QSize ElidedButton::minimumSizeHint() const
{
    const QSize whole = QPushButton::minimumSizeHint();
    const QString few = text().left(fewestLetters) + QChar(0x2026);
    const int saved = std::max(fontMetrics().horizontalAdvance(text()) - fontMetrics().horizontalAdvance(few), 0);
    return {whole.width() - saved, whole.height()};
}

void ElidedButton::setFullText(const QString &text)
{
    // Qt's own size hint measures the whole text: a book is cut before.
    const QString kept = shown::head(text);
    if (kept == this->text())
        return;
    setText(kept);
    updateTip();
}

void ElidedButton::updateTip()
{
    const QString tip = shownText() == text() ? QString() : text();
    if (toolTip() != tip)
        setToolTip(tip);
}

void ElidedButton::resizeEvent(QResizeEvent *e)
{
    QPushButton::resizeEvent(e);
    updateTip();
}

void ElidedButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownText();
    painter.drawControl(QStyle::CE_PushButton, option);
}

} // namespace tvx
