#pragma once

#include <QString>

class QLabel;
class QPushButton;

// The small controls the media tabs share.
namespace tvx::mediaview {

// "Adicionar…" with its plus.
QPushButton *addButton();
// The minus that removes the selected entry.
QPushButton *removeButton();
// The wide red button that puts something on air, at least 34 high.
QPushButton *takeButton(const QString &title, const QString &icon);
// A caption-size help text in the secondary colour, wrapped.
QLabel *helpText(const QString &text);

} // namespace tvx::mediaview
