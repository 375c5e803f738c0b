#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

namespace tvx {

// While a text field has keyboard focus, the keys it edits with (delete a
// word, select all, undo, the arrows and Home/End with their modifiers, ...)
// go to the field and never to a menu command with the same keys: Ctrl+
// Backspace deletes a word instead of clearing the air. Commands on other
// keys (Ctrl+Enter, Ctrl+S, ...) still work from a field.
class EditingKeys final : public QObject {
    Q_OBJECT
public:
    static void install();

    // Whether `key` pressed in `focus` belongs to the field.
    static bool belongsToField(const QWidget *focus, const QKeyEvent &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace tvx
