#include "widgets/ElidedLineEdit.h"

#include "widgets/CutNotice.h"
#include "widgets/ShownText.h"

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
// A text past the room is cut to it, and the cut is remembered until the
// field has told it.
class OneLine final : public QValidator {
public:
    using QValidator::QValidator;

    int room = TextRoom::line;
    mutable bool cut = false;

    State validate(QString &input, int &pos) const override
    {
        if (input.size() > room) {
            // Never half a character outside the basic plane.
            input.truncate(input[room - 1].isHighSurrogate() ? room - 1 : room);
            pos = std::min(pos, int(input.size()));
            cut = true;
        }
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
    auto *oneLine = new OneLine(this);
    setValidator(oneLine);
    // Told only for the operator's own edit (textEdited comes before
    // textChanged); a value set from the show is shown cut, unannounced.
    connect(this, &QLineEdit::textEdited, this, [this, oneLine] {
        if (oneLine->cut)
            CutNotice::show(this, room_);
    });
    connect(this, &QLineEdit::textChanged, this, [this, oneLine](const QString &text) {
        oneLine->cut = false;
        setToolTip(text);
    });
}

void ElidedLineEdit::setRoom(int characters)
{
    room_ = std::max(characters, 1);
    static_cast<OneLine *>(const_cast<QValidator *>(validator()))->room = room_;
    if (text().size() > room_)
        setText(text());
}

void ElidedLineEdit::follow(const QString &value)
{
    QString kept = shown::head(value, room_);
    int end = int(kept.size());
    validator()->validate(kept, end);
    if (text() != kept)
        setText(kept);
    followedCut_ = kept.size() < value.size() ? kept : QString();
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
    // A short room (an abbreviation) can hold the cut whole: it still says so.
    const QString whole = !followedCut_.isEmpty() && text() == followedCut_ ? text() + u'…' : text();
    return shown::elided(fontMetrics(), whole, std::max(textRoom().width(), 1));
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
