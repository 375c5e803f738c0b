/*
 * Emits the one signal that each ProjectState setter ends with.
 */
#include "controller/ProjectState.h"

namespace tvx {

void ProjectState::publish() { emit changed(); }

} // namespace tvx
