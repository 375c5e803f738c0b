#pragma once

#include <QDateTime>

#include <optional>

namespace tvx {

// What one 2-second check of the linked spreadsheet does. Only a file date
// that moved forward brings a re-read; a file that failed to read is not read
// (nor reported) again until it is saved anew, so a broken sheet is reported
// once per file date instead of at every check.
class LinkedSheetWatcher {
public:
    LinkedSheetWatcher() = delete;

    static constexpr double interval = 2.0;  // seconds between checks

    enum class Step { nothing, missing, reload };

    // `modified`: the file's date now (none when it cannot be read);
    // `lastRead`: its date at the last successful re-read;
    // `lastFailed`: its date at the last failed re-read.
    static Step step(const std::optional<QDateTime> &modified, const std::optional<QDateTime> &lastRead,
                     const std::optional<QDateTime> &lastFailed);
};

} // namespace tvx
