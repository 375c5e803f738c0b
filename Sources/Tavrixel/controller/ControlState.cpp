#include "controller/ControlState.h"

#include "controller/AppController.h"

namespace tvx {

void ControlState::publish()
{
    emit changed();
    emit owner_.changed();
}

} // namespace tvx
