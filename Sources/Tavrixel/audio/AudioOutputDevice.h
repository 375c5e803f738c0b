#pragma once

#include <QString>

namespace tvx {

// A sound output the headphones can use; `id` is the stored device UID.
struct AudioOutputDevice {
    QString id;
    QString name;

    bool operator==(const AudioOutputDevice &) const = default;
};

} // namespace tvx
