/*
 * Catches paste keys, context menus and middle clicks across the application and carries out the
 * paste itself. eventFilter finds the editable field behind an event and calls paste, which either
 * inserts the program's own clipboard at once or notes the field's text and cursor and hands the
 * reading to the worker. The result comes back to the guard's thread as a queued call, where land
 * restores the noted cursor and put inserts the text, or a note is shown. The paste number, the
 * stop source and the deadline together decide whether a result still counts.
 */
#include "widgets/PasteGuard.h"

#include "core/SerialWorker.h"
#include "widgets/CutNotice.h"
#include "widgets/PlainTextField.h"
#include "widgets/X11Clipboard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

namespace tvx {

namespace {

bool onX() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

template <typename Edit>
QWidget *editable(Edit *edit)
{
    return edit->isReadOnly() ? nullptr : edit;
}

// The editable multi-line field `w` is, or whose viewport it is.
QWidget *textEdit(QObject *w)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        return editable(plain);
    if (auto *rich = qobject_cast<QTextEdit *>(w))
        return editable(rich);
    QObject *parent = w ? w->parent() : nullptr;
    // Mouse and context menu events go to the viewport, a child of the field; comparing it keeps
    // scroll bars and other children from counting.
    if (auto *plain = qobject_cast<QPlainTextEdit *>(parent); plain && plain->viewport() == w)
        return editable(plain);
    if (auto *rich = qobject_cast<QTextEdit *>(parent); rich && rich->viewport() == w)
        return editable(rich);
    return nullptr;
}

// The editable field an event to `w` pastes into: a line edit (a spin box's
// own), a multi-line field.
QWidget *fieldOf(QObject *w)
{
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
        return spin->isReadOnly() ? nullptr : spin->findChild<QLineEdit *>();
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->isReadOnly() ? nullptr : line;
    return textEdit(w);
}

// The text after the tab only fills the menu's shortcut column; no shortcut is set on the action.
// The context and text are keys into Qt's own translations, so they must stay as Qt spells them or
// the entry falls back to English.
QAction *addEntry(QMenu *menu, const char *context, const char *text, QKeySequence::StandardKey key, const char *name,
                  bool enabled)
{
    QString label = QCoreApplication::translate(context, text);
    if (key != QKeySequence::UnknownKey)
        label += QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
    QAction *action = menu->addAction(label);
    action->setObjectName(QString::fromLatin1(name));
    action->setEnabled(enabled);
    return action;
}

// A multi-line field's menu, as Qt's text control makes it.
template <typename Edit>
void fillTextMenu(QMenu *menu, Edit *edit, const std::function<void()> &paste)
{
    const char *c = "QWidgetTextControl";
    const bool selected = edit->textCursor().hasSelection();
    QObject::connect(addEntry(menu, c, "&Undo", QKeySequence::Undo, "edit-undo", edit->document()->isUndoAvailable()),
                     &QAction::triggered, edit, &Edit::undo);
    QObject::connect(addEntry(menu, c, "&Redo", QKeySequence::Redo, "edit-redo", edit->document()->isRedoAvailable()),
                     &QAction::triggered, edit, &Edit::redo);
    menu->addSeparator();
    QObject::connect(addEntry(menu, c, "Cu&t", QKeySequence::Cut, "edit-cut", selected), &QAction::triggered, edit,
                     &Edit::cut);
    QObject::connect(addEntry(menu, c, "&Copy", QKeySequence::Copy, "edit-copy", selected), &QAction::triggered, edit,
                     &Edit::copy);
    // Enabled without asking whether there is text to paste, since that question goes to the
    // clipboard's owner and could wait.
    QObject::connect(addEntry(menu, c, "&Paste", QKeySequence::Paste, "edit-paste", true), &QAction::triggered, edit,
                     paste);
    QObject::connect(addEntry(menu, c, "Delete", QKeySequence::UnknownKey, "edit-delete", selected),
                     &QAction::triggered, edit, [edit] { edit->textCursor().removeSelectedText(); });
    menu->addSeparator();
    QObject::connect(addEntry(menu, c, "Select All", QKeySequence::SelectAll, "select-all", !edit->document()->isEmpty()),
                     &QAction::triggered, edit, &Edit::selectAll);
}

// A line edit's menu, as Qt makes it.
void fillLineMenu(QMenu *menu, QLineEdit *line, const std::function<void()> &paste)
{
    const char *c = "QLineEdit";
    const bool selected = line->hasSelectedText();
    // Hidden or masked text, such as a password, can be deleted but not cut or copied.
    const bool shown = line->echoMode() == QLineEdit::Normal;
    QObject::connect(addEntry(menu, c, "&Undo", QKeySequence::Undo, "edit-undo", line->isUndoAvailable()),
                     &QAction::triggered, line, &QLineEdit::undo);
    QObject::connect(addEntry(menu, c, "&Redo", QKeySequence::Redo, "edit-redo", line->isRedoAvailable()),
                     &QAction::triggered, line, &QLineEdit::redo);
    menu->addSeparator();
    QObject::connect(addEntry(menu, c, "Cu&t", QKeySequence::Cut, "edit-cut", selected && shown), &QAction::triggered,
                     line, &QLineEdit::cut);
    QObject::connect(addEntry(menu, c, "&Copy", QKeySequence::Copy, "edit-copy", selected && shown),
                     &QAction::triggered, line, &QLineEdit::copy);
    QObject::connect(addEntry(menu, c, "&Paste", QKeySequence::Paste, "edit-paste", true), &QAction::triggered, line,
                     paste);
    QObject::connect(addEntry(menu, c, "Delete", QKeySequence::UnknownKey, "edit-delete", selected),
                     &QAction::triggered, line, &QLineEdit::del);
    menu->addSeparator();
    // Off when there is nothing left to select: an empty line, or "abc" with "abc" selected.
    QObject::connect(addEntry(menu, c, "Select All", QKeySequence::SelectAll, "select-all",
                              !line->text().isEmpty() && line->selectedText() != line->text()),
                     &QAction::triggered, line, &QLineEdit::selectAll);
    auto *spin = qobject_cast<QAbstractSpinBox *>(line->parent());
    if (!spin)
        return;
    menu->addSeparator();
    QObject::connect(addEntry(menu, "QAbstractSpinBox", "&Step up", QKeySequence::UnknownKey, "step-up", true),
                     &QAction::triggered, spin, &QAbstractSpinBox::stepUp);
    QObject::connect(addEntry(menu, "QAbstractSpinBox", "Step &down", QKeySequence::UnknownKey, "step-down", true),
                     &QAction::triggered, spin, &QAbstractSpinBox::stepDown);
}

} // namespace

PasteGuard::PasteGuard() : reader_(std::make_unique<SerialWorker>(QStringLiteral("tavrixel.colar"))) {}

PasteGuard::~PasteGuard() = default;

PasteGuard &PasteGuard::shared()
{
    // Never deleted, so no destructor runs at exit while a reading could still refer to the guard.
    static PasteGuard *guard = new PasteGuard;
    return *guard;
}

void PasteGuard::guardApplication()
{
    if (onX())
        guardApplication(qgetenv("DISPLAY"));
}

void PasteGuard::guardApplication(const QByteArray &display)
{
    PasteGuard &guard = shared();
    guard.display_ = display;
    if (!guard.guarding_)
        qApp->installEventFilter(&guard);
    guard.guarding_ = true;
}

QString PasteGuard::notCameText()
{
    return QStringLiteral("A colagem não chegou: o programa de onde o texto foi copiado não respondeu.");
}

bool PasteGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        QWidget *field = fieldOf(watched);
        if (!field || !static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste))
            return false;
        paste(field, From::clipboard);
        // True keeps the key from the field, so Qt's own paste does not run too.
        return true;
    }
    case QEvent::ContextMenu: {
        // A field whose menu is its own, or none, keeps it.
        QWidget *field = fieldOf(watched);
        // For a viewport the policy that counts is the field's; for a spin box or line edit it is
        // that of the widget the event came to.
        QWidget *holder = textEdit(watched) ? textEdit(watched) : static_cast<QWidget *>(watched);
        if (!field || holder->contextMenuPolicy() != Qt::DefaultContextMenu)
            return false;
        QMenu *menu = menuFor(field);
        // popup returns at once, so the menu must delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        QWidget *field = mouse->button() == Qt::MiddleButton ? fieldOf(watched) : nullptr;
        if (!field)
            return false;
        // As Qt does: a multi-line field takes the text where it was clicked.
        const QPoint at = static_cast<QWidget *>(watched)->mapTo(field, mouse->position().toPoint());
        // The event may have come to the field or to its viewport, so the point goes through the
        // field's coordinates into the viewport's, which cursorForPosition expects. This has to
        // precede paste, which notes the cursor as the place to insert.
        if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
            plain->setTextCursor(plain->cursorForPosition(plain->viewport()->mapFrom(field, at)));
        else if (auto *rich = qobject_cast<QTextEdit *>(field))
            rich->setTextCursor(rich->cursorForPosition(rich->viewport()->mapFrom(field, at)));
        paste(field, From::selection);
        return true;
    }
    default:
        return false;
    }
}

void PasteGuard::setClock(std::function<Clock::time_point()> clock) { shared().clock_ = std::move(clock); }

PasteGuard::Place PasteGuard::placeIn(QWidget *field)
{
    Place place{field, {}, 0, 0};
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        place.text = line->text();
        place.position = line->cursorPosition();
        // The anchor is the end of the selection away from the cursor. With 1 to 4 selected and
        // the cursor at 1 the anchor is 4; with the cursor at 4 it is 1.
        place.anchor = !line->hasSelectedText()                    ? place.position
                       : line->selectionStart() == place.position ? line->selectionEnd()
                                                                  : line->selectionStart();
        return place;
    }
    QTextCursor cursor;
    if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) {
        place.text = plain->toPlainText();
        cursor = plain->textCursor();
    } else if (auto *rich = qobject_cast<QTextEdit *>(field)) {
        place.text = rich->toPlainText();
        cursor = rich->textCursor();
    }
    place.anchor = cursor.anchor();
    place.position = cursor.position();
    return place;
}

// A field deleted meanwhile has a null pointer and fails. Only the text is compared, since land
// puts the cursor back; equal text also keeps the noted positions within range.
bool PasteGuard::stillAt(const Place &place)
{
    return place.field && placeIn(place.field).text == place.text;
}

void PasteGuard::paste(QWidget *field, From from)
{
    // The newer paste is the one the operator wants.
    reading_.request_stop();
    // A stop source cannot be reset once stopped, so each paste read from X needs a new one; the
    // older reading keeps its token of the old.
    reading_ = std::stop_source();
    // Stopping cannot recall a result already queued, so the number tells such a late one apart.
    const quint64 number = ++latest_;
    // The program's own clipboard is read at once, without X.
    QClipboard *clipboard = QGuiApplication::clipboard();
    const auto mode = from == From::clipboard ? QClipboard::Clipboard : QClipboard::Selection;
    if (onX() && (from == From::clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection())) {
        put(field, clipboard->text(mode));
        return;
    }
    const auto selection = from == From::clipboard ? X11Clipboard::Selection::clipboard : X11Clipboard::Selection::primary;
    // The deadline runs from here, so time spent waiting behind an earlier reading counts: after
    // 600 ms in the queue, 1400 of the 2000 are left.
    const Clock::time_point deadline = clock_() + std::chrono::milliseconds(deadlineMs);
    // The place is taken now, on the window's thread; the worker only carries it, and the field is
    // looked at again only in the queued call.
    reader_->post([this, place = placeIn(field), number, deadline, selection, display = display_,
                   stop = reading_.get_token()] {
        // What is left of the deadline once this reading's turn came.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_());
        // A reading given up before its turn never asks X, and one whose time ran out in the queue
        // counts as silent.
        X11Clipboard::Reading reading =
            stop.stop_requested() ? X11Clipboard::Reading{X11Clipboard::Outcome::cancelled, {}}
            : left.count() <= 0   ? X11Clipboard::Reading{X11Clipboard::Outcome::silent, {}}
                                  : X11Clipboard::read(display, selection, std::chrono::milliseconds(quietMs), left, stop);
        QMetaObject::invokeMethod(
            this,
            [this, place, number, deadline, reading = std::move(reading)] {
                // A superseded paste ends without a note, since a newer one has taken its place.
                if (!place.field || number != latest_ || reading.outcome == X11Clipboard::Outcome::cancelled)
                    return;
                // The deadline is checked again because the queued call itself may have waited on
                // a busy window.
                if (reading.outcome == X11Clipboard::Outcome::silent || clock_() > deadline || !stillAt(place))
                    CutNotice::show(place.field, notCameText());
                else
                    land(place, reading.text);
            },
            Qt::QueuedConnection);
    });
}

void PasteGuard::land(const Place &place, const QString &text)
{
    if (text.isEmpty())
        return;
    if (auto *line = qobject_cast<QLineEdit *>(place.field.data())) {
        // A negative length puts the cursor at the left end: anchor 4 and position 1 give -3,
        // selecting 1 to 4 with the cursor at 1.
        line->setSelection(place.anchor, place.position - place.anchor);
    } else {
        QTextCursor cursor;
        if (auto *plain = qobject_cast<QPlainTextEdit *>(place.field.data()))
            cursor = QTextCursor(plain->document());
        else if (auto *rich = qobject_cast<QTextEdit *>(place.field.data()))
            cursor = QTextCursor(rich->document());
        // The first call moves anchor and cursor together; the second leaves the anchor and
        // stretches the selection to the cursor's noted place.
        cursor.setPosition(place.anchor);
        cursor.setPosition(place.position, QTextCursor::KeepAnchor);
        if (auto *plain = qobject_cast<QPlainTextEdit *>(place.field.data()))
            plain->setTextCursor(cursor);
        else if (auto *rich = qobject_cast<QTextEdit *>(place.field.data()))
            rich->setTextCursor(cursor);
    }
    put(place.field, text);
}

// Qt's inserts replace the selection, which is why land restores it first. QLineEdit::insert also
// keeps to the validator and maximum length, and rich fields get plain text without formatting.
// PlainTextField is tried before Qt's multi-line classes so that its own insertWithinRoom is used.
void PasteGuard::put(QWidget *field, const QString &text)
{
    if (text.isEmpty())
        return;
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->insert(text);
    else if (auto *kit = qobject_cast<PlainTextField *>(field))
        kit->insertWithinRoom(text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        plain->insertPlainText(text);
    else if (auto *rich = qobject_cast<QTextEdit *>(field))
        rich->insertPlainText(text);
}

QMenu *PasteGuard::menuFor(QWidget *field)
{
    auto *menu = new QMenu(field);
    const QPointer<QWidget> target(field);
    const auto paste = [this, target] {
        if (target)
            this->paste(target, From::clipboard);
    };
    if (auto *line = qobject_cast<QLineEdit *>(field))
        fillLineMenu(menu, line, paste);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        fillTextMenu(menu, plain, paste);
    else if (auto *rich = qobject_cast<QTextEdit *>(field))
        fillTextMenu(menu, rich, paste);
    return menu;
}

} // namespace tvx
