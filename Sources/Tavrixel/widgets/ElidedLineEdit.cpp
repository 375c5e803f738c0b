#include "widgets/ElidedLineEdit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace tvx {

namespace {
// Qt's own room around the text inside the field's contents.
constexpr int horizontalMargin = 2;
} // namespace

ElidedLineEdit::ElidedLineEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) { setToolTip(text); });
}

QRect ElidedLineEdit::textRoom() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QMargins margins = textMargins();
    return style()->subElementRect(QStyle::SE_LineEditContents, &option, this)
        .adjusted(horizontalMargin + margins.left(), margins.top(), -horizontalMargin - margins.right(),
                  -margins.bottom());
}

QString ElidedLineEdit::shownText() const
{
    if (hasFocus())
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(textRoom().width(), 1));
}

void ElidedLineEdit::paintEvent(QPaintEvent *event)
{
    const QString shown = shownText();
    if (shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &p, this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(textRoom(), int(alignment()) | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace tvx
