/*
 * Keeps editing keys in the text field being typed in, even where the application has shortcuts on
 * the same keys. An application-wide filter watches for ShortcutOverride, which Qt sends before it
 * tries shortcuts. When belongsToField() claims the key, accepting that event makes Qt deliver it
 * as an ordinary key press instead.
 */
#include "window/EditingKeys.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tvx {

namespace {

// Read-only fields and combo boxes with a fixed list don't count, so shortcuts still work there. A
// null pointer fails each cast and gives false.
bool isEditableText(const QWidget *w)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return !line->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return !plain->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(w))
        return !rich->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->isEditable();
    return false;
}

bool isEditingSequence(const QKeyEvent &key)
{
    static const QKeySequence::StandardKey editing[] = {
        QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,  QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine, QKeySequence::SelectAll,       QKeySequence::Deselect,
        QKeySequence::Undo,              QKeySequence::Redo,             QKeySequence::Copy,
        QKeySequence::Cut,               QKeySequence::Paste,            QKeySequence::Backspace,
        QKeySequence::Delete,            QKeySequence::MoveToNextWord,   QKeySequence::MoveToPreviousWord,
        QKeySequence::MoveToStartOfLine, QKeySequence::MoveToEndOfLine,  QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument, QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord,
        QKeySequence::SelectStartOfLine, QKeySequence::SelectEndOfLine,  QKeySequence::SelectStartOfDocument,
        QKeySequence::SelectEndOfDocument, QKeySequence::SelectNextChar, QKeySequence::SelectPreviousChar,
    };
    // matches() compares with the platform's own bindings, so the same action may stand for
    // different keys on another system.
    for (QKeySequence::StandardKey k : editing)
        if (key.matches(k))
            return true;
    return false;
}

// Looks at the key alone; modifiers play no part, so Shift+Left and Ctrl+Alt+Left both count.
bool isMovementOrDeletion(int key)
{
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

} // namespace

void EditingKeys::install()
{
    static EditingKeys *filter = new EditingKeys;
    // The filter installed last runs first, so calling install() again moves this one ahead of
    // filters added since. On the first call the removal does nothing.
    qApp->removeEventFilter(filter);
    qApp->installEventFilter(filter);
}

bool EditingKeys::belongsToField(const QWidget *focus, const QKeyEvent &key)
{
    if (!isEditableText(focus))
        return false;
    if (isEditingSequence(key))
        return true;
    // Movement and deletion with any modifier, and Ctrl with a digit, which a
    // field ignores but which must not play a layer while typing.
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if (isMovementOrDeletion(key.key()))
        return true;
    // The keypad flag was masked out, so Ctrl+5 counts from either part of the keyboard.
    // Ctrl+Shift+5 doesn't, and a plain 5 is left to the field's own handling.
    return mods == Qt::ControlModifier && key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9;
}

bool EditingKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    // An application filter also sees events for objects that aren't widgets, such as window
    // handles; the cast then gives null and the key is left alone.
    auto *w = qobject_cast<QWidget *>(watched);
    auto *key = static_cast<QKeyEvent *>(event);
    if (w && belongsToField(w, *key))
        key->accept(); // the field gets the key press; no shortcut runs
    // Even an accepted event goes on to its receiver; returning true would stop it here.
    return false;
}

} // namespace tvx
