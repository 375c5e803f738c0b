#pragma once

#include <QString>

#include <optional>

namespace tvx {

// The application's own panels, handed to the controller by the window's
// application (AppController::Services::confirm, AppController::imageChooser).

// Asks "Sim"/"Cancelar" in a modal alert; true only for "Sim".
bool askYesNo(const QString &title, const QString &message);
// Asks for an image file; none when cancelled.
std::optional<QString> askImageFile(const QString &message);

} // namespace tvx
