#include "controller/ScreenState.h"

#include "controller/AppController.h"

namespace tvx {

void ScreenState::publish()
{
    emit changed();
    emit owner_.changed();
}

void ScreenState::setSettings(const ScreenSettings &value)
{
    settings_ = value;
    publish();
    owner_.save();
}

} // namespace tvx
