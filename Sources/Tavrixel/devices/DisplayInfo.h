#pragma once

#include <QString>

namespace tvx {

// A screen the screen output can use.
struct DisplayInfo {
    QString id;          // stable: from the screen's connector name and serial; stored in the settings
    QString name;        // shown to the operator; " (n)" added when several share one
    QString legacyName;  // the same as `name`; settings of older versions stored names
    int width = 0;       // pixels
    int height = 0;
    bool isMain = false;  // the first screen of the system's list

    bool operator==(const DisplayInfo &) const = default;
};

size_t qHash(const DisplayInfo &info, size_t seed = 0) noexcept;

} // namespace tvx
