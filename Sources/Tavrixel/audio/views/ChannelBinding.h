#pragma once

#include "controller/StreamController.h"
#include "graphics/views/FieldBindings.h"
#include "widgets/Binding.h"

#include <QColor>
#include <QUuid>

#include <optional>

namespace tvx {

// The first channel of the controller's stream settings with that id.
std::optional<AudioChannel> findChannel(const StreamController &c, const QUuid &id);

// One channel of the stream settings, found by id at every read. A missing
// channel reads as its fallbacks (no name, no input, channel 1, stereo,
// 0 dB, centre, no delay, no mute, no PFL) and drops writes; any other write
// assigns the settings back (applying them and scheduling the save), also
// when nothing changed.
Binding<AudioChannel> channelBinding(StreamController &c, const QUuid &id);

// Headphones, limiter, master: one field of the stream settings.
template <class Field>
Binding<Field> streamField(StreamController &c, Field StreamSettings::*member)
{
    return {[&c, member] { return c.state().settings().*member; },
            [&c, member](const Field &v) {
                StreamSettings s = c.state().settings();
                s.*member = v;
                c.state().setSettings(s);
            }};
}

// The signal's amber (PFL, warnings).
inline const QColor tallyWarning{255, 179, 0};

} // namespace tvx
