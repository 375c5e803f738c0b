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

} // namespace tvx
