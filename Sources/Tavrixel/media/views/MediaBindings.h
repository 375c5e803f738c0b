#pragma once

#include "controller/AppController.h"
#include "graphics/views/BoundForm.h"
#include "graphics/views/ControllerBindings.h"
#include "media/MediaSettings.h"
#include "widgets/ColorRow.h"
#include "widgets/LabeledSlider.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace tvx {

namespace bind {
// The media settings: a write stores the whole value, which pushes it to
// the air and saves.
inline Binding<MediaSettings> media(AppController &c)
{
    return controllerField(c.media(), &MediaState::settings, &MediaState::setSettings);
}
} // namespace bind

// Refreshes `form` whenever the media state publishes a change.
inline void followMedia(BoundForm &form, AppController &c)
{
    QObject::connect(&c.media(), &MediaState::changed, &form, &BoundForm::refresh);
}

} // namespace tvx
