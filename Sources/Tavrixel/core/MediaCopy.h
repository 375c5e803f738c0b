#pragma once

#include "core/ProjectFile.h"

#include <optional>

namespace tvx {

class AppController;

// The media copy of a project that `controller` is saving: the file, the
// bytes copied and the total; none when no copy runs. Every change comes with
// the controller's projectChanged (its `mediaCopyProgress` moves with it).
std::optional<ProjectFile::Progress> mediaCopyUnderWay(const AppController &controller);

// Stops that copy; the save then saves nothing and says so.
void cancelMediaCopy(const AppController &controller);

// While a copy runs, an operation that would change the project is refused:
// true, and the status line says why.
bool refusedWhileCopying(AppController &controller);

// At quit: stops the copy and waits for its worker, leaving nothing behind
// and the project file as it was. True when a copy was running.
bool abandonMediaCopy(AppController &controller);

} // namespace tvx
