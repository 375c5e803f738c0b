#pragma once

#include <QAudioDevice>
#include <QString>

#include <optional>
#include <vector>

namespace tvx {

// A sound output the headphones can use; `id` is the stored device UID.
struct AudioOutputDevice {
    QString id;
    QString name;

    bool operator==(const AudioOutputDevice &) const = default;
};

// The system's audio outputs, in the system's order.
namespace AudioOutputs {
std::vector<AudioOutputDevice> list();
// The output with that id; none when it is not (or no longer) present.
std::optional<QAudioDevice> find(const QString &id);
} // namespace AudioOutputs

} // namespace tvx
