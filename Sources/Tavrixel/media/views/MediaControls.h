#pragma once

#include <QString>

class QLabel;
class QLayout;
class QPushButton;
class QWidget;

// The small controls the media tabs share.
namespace tvx::mediaview {

// "Adicionar…" with its plus.
QPushButton *addButton();
// The minus that removes the selected entry.
QPushButton *removeButton();
// A list's header: its title, an optional accessory (a total) beside it,
// then at the right "Adicionar…" and the minus, in a line of their own
// where the row is narrow.
struct ListHeader {
    QLayout *row = nullptr;
    QPushButton *add = nullptr;
    QPushButton *remove = nullptr;
};
ListHeader listHeader(const QString &title, QWidget *accessory = nullptr);
// The wide red button that puts something on air, at least 34 high.
QPushButton *takeButton(const QString &title, const QString &icon);
// A caption-size help text in the secondary colour, wrapped.
QLabel *helpText(const QString &text);

} // namespace tvx::mediaview
