#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>

namespace tvx {

class Renderer;
class Scheduler;
enum class EditTarget;  // graphics/renderer/EditTarget.h

// What a domain controller may ask of the application, and nothing more. The
// application fills it once, before it builds the domains, and keeps it for
// their whole life; a domain never holds the application itself, so nothing
// it does can reach another domain behind the application's back.
struct DomainServices {
    Renderer *renderer = nullptr;
    Scheduler *scheduler = nullptr;
    // Marks the project changed and writes the state file 0.5 s after the
    // last request; nothing while a saved state is being applied.
    std::function<void()> save;
    // True while a saved state is being applied: saves and on-air refreshes wait.
    std::function<bool()> loading;
    // Adds a message to the "Atenção" alert, keeping one not yet seen.
    std::function<void(const QString &message)> tellOperator;
    // Replaces the "Atenção" alert's message; none clears it.
    std::function<void(const std::optional<QString> &message)> setErrorMessage;
    // Asks "Sim"/"Cancelar" in a modal alert; true only for "Sim".
    std::function<bool(const QString &title, const QString &message)> confirm;
    // The renderer's media-clock time now, and wall-clock seconds since 1970.
    std::function<double()> mediaNow;
    std::function<double()> wallNow;
    // The date the match clock and event minutes read.
    std::function<QDateTime()> wallDate;
    // Applies the open edit in the preview when its target is one of these;
    // called first by every operation that takes one of them on or off air.
    std::function<void(std::initializer_list<EditTarget> targets)> applyEditIfEditing;
    // Asks for an image file; none when cancelled.
    std::function<std::optional<QString>(const QString &message)> chooseImage;
    // The lower thirds' transition length, which the other layers' fades follow.
    std::function<double()> transition;
};

} // namespace tvx
