/*
 * Setters that store a value first and signal afterwards, so a directly connected slot reads the
 * new one.
 */
#include "controller/SdiState.h"

namespace tvx {

void SdiState::publish() { emit changed(); }

void SdiState::setDeviceIndex(const std::optional<int> &value)
{
    deviceIndex_ = value;
    publish();
    // Comes before the save signal, so a mode picked by a direct slot is already stored.
    emit deviceIndexWritten();
    emit savedFieldWritten();
}

void SdiState::setModeID(const std::optional<quint32> &value)
{
    modeID_ = value;
    publish();
    emit savedFieldWritten();
}

void SdiState::setKeyMode(const KeyMode &value)
{
    keyMode_ = value;
    publish();
    emit savedFieldWritten();
}

void SdiState::setPremultiplied(const bool &value)
{
    premultiplied_ = value;
    publish();
    emit premultipliedWritten();
    emit savedFieldWritten();
}

} // namespace tvx
