#pragma once

#include "controller/MediaController.h"
#include "graphics/views/BoundForm.h"
#include "graphics/views/FieldBindings.h"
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
inline Binding<MediaSettings> media(MediaController &c)
{
    return controllerField(c.state(), &MediaState::settings, &MediaState::setSettings);
}
} // namespace bind

// Refreshes `form` whenever the media state publishes a change.
inline void followMedia(BoundForm &form, MediaController &c)
{
    QObject::connect(&c.state(), &MediaState::changed, &form, &BoundForm::refresh);
}

} // namespace tvx
