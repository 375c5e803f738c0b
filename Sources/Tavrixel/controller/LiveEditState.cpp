#include "controller/LiveEditState.h"

#include "controller/AppController.h"

namespace tvx {

void LiveEditState::publish()
{
    emit changed();
    emit owner_.changed();
}

} // namespace tvx
