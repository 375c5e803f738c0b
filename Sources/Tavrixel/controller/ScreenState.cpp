/*
 * Announces writes to the screen state; new settings also signal saved data.
 */
#include "controller/ScreenState.h"

namespace tvx {

void ScreenState::publish() { emit changed(); }

void ScreenState::setSettings(const ScreenSettings &value)
{
    settings_ = value;
    publish();
    emit savedFieldWritten();
}

} // namespace tvx
