#include "controller/ProjectState.h"

#include "controller/AppController.h"

namespace tvx {

void ProjectState::publish()
{
    emit changed();
    emit owner_.changed();
}

} // namespace tvx
