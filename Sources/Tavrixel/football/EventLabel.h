#pragma once

#include "football/Match.h"

#include <QString>

namespace tvx {

// The operator's word for a match event, as the desk's log and the remote
// state both show it.
QString eventLabel(EventKind kind);

} // namespace tvx
