/*
 * Stores new media settings, announces the change from both objects, then pushes and saves, in
 * that order.
 */
#include "controller/MediaState.h"

#include "controller/AppController.h"

namespace tvx {

void MediaState::publish()
{
    emit changed();
    emit owner_.changed();
}

void MediaState::setSettings(const MediaSettings &value)
{
    settings_ = value;
    publish();
    owner_.pushMedia();
    owner_.save();
}

} // namespace tvx
