#include "widgets/ElidedLineEdit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

#include <algorithm>

namespace tvx {

namespace {
// Qt's own room around the text inside the field's contents.
constexpr int horizontalMargin = 2;

bool breaksLine(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// A line edit keeps what is pasted into it as it stands, and the field's
// value goes on one line on air: each break (a "\r\n" too) becomes one space.
class OneLine final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        if (std::none_of(input.cbegin(), input.cend(), breaksLine))
            return Acceptable;
        QString line;
        line.reserve(input.size());
        for (int i = 0; i < input.size(); ++i) {
            if (input[i] == u'\r' && i + 1 < input.size() && input[i + 1] == u'\n') {
                if (i < pos)
                    --pos;
                continue;
            }
            line += breaksLine(input[i]) ? QChar(u' ') : input[i];
        }
        input = line;
        return Acceptable;
    }
};
} // namespace

ElidedLineEdit::ElidedLineEdit(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new OneLine(this));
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
