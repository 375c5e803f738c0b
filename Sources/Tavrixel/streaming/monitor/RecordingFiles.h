#pragma once

#include "core/StreamSettings.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tvx {

// Where a recording goes and what its files are called. Both files of one
// recording carry the same start time, and the same number after it where
// an earlier recording already holds that time's name.
struct RecordingFiles {
    QString folder;
    std::optional<QString> horizontal;  // full path, when the 16:9 version is recorded
    std::optional<QString> vertical;    // full path, when the 9:16 version is recorded

    // The chosen folder, else "Tavrixel" inside the system's videos folder.
    static QString folderFor(const StreamSettings &settings);
    // The same folder as the operator reads it: inside the home as "~/…".
    static QString shownFolder(const StreamSettings &settings);
    static RecordingFiles make(const StreamSettings &settings, const QDateTime &start);
};

} // namespace tvx
