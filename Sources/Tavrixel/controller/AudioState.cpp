#include "controller/AudioState.h"

#include "controller/AppController.h"

namespace tvx {

void AudioState::publish()
{
    emit changed();
    emit owner_.changed();
}

} // namespace tvx
