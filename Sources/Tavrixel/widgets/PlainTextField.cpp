/*
 * Feeds pasted and dropped plain text through one room check before it enters the document, and
 * swaps the whole content, signals blocked, when a followed value differs. Both ways count UTF-16
 * units against `room_`.
 */
#include "widgets/PlainTextField.h"

#include "widgets/CutNotice.h"
#include "widgets/ShownText.h"

#include <QMimeData>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>

namespace tvx {

PlainTextField::PlainTextField(QWidget *parent) : QPlainTextEdit(parent) {}

bool PlainTextField::canInsertFromMimeData(const QMimeData *source) const
{
    return source && source->hasText();
}

void PlainTextField::insertFromMimeData(const QMimeData *source)
{
    if (!source || isReadOnly())
        return;
    const QString text = source->text();
    if (!text.isEmpty())
        insertWithinRoom(text);
}

void PlainTextField::insertWithinRoom(const QString &text)
{
    const QTextCursor at = textCursor();
    // The document counts a closing paragraph mark the text does not hold.
    const int kept = document()->characterCount() - 1 - (at.selectionEnd() - at.selectionStart());
    const int left = std::max(room_ - kept, 0);
    if (text.size() <= left) {
        insertPlainText(text);
        return;
    }
    // A cut after a high surrogate would split a pair: with 10 left, take 9.
    const int take = left > 0 && text[left - 1].isHighSurrogate() ? left - 1 : left;
    if (take > 0)
        insertPlainText(text.left(take));
    CutNotice::show(this, room_);
}

void PlainTextField::follow(const QString &value)
{
    const QString kept = shown::head(value, room_);
    // Setting equal text again would lose the cursor and the undo history.
    if (toPlainText() == kept)
        return;
    const QSignalBlocker block(this);
    setPlainText(kept);
}

} // namespace tvx
