#include "controller/SdiState.h"

#include "controller/AppController.h"
#include "graphics/GraphicsState.h"

namespace tvx {

void SdiState::publish()
{
    emit changed();
    emit owner_.changed();
}

void SdiState::setDeviceIndex(const std::optional<int> &value)
{
    deviceIndex_ = value;
    publish();
    owner_.pickDefaultMode();
    owner_.save();
}

void SdiState::setModeID(const std::optional<quint32> &value)
{
    modeID_ = value;
    publish();
    owner_.save();
}

void SdiState::setKeyMode(const KeyMode &value)
{
    keyMode_ = value;
    publish();
    owner_.save();
}

void SdiState::setPremultiplied(const bool &value)
{
    premultiplied_ = value;
    publish();
    owner_.writeOnAir([value](GraphicsState &s) { s.premultipliedOutput = value; });
    owner_.save();
}

} // namespace tvx
