#pragma once

#include "core/Json.h"
#include "core/show/SavedState.h"

#include <QString>

#include <optional>

namespace tvx {

// The state file read and decoded on a thread of its own while the
// application starts: a show of megabyte texts keeps the window waiting only
// for what is not done yet. Nothing is written here; what the file holds is
// judged by the controller as if it had read it itself. Main thread only.
class StartupShow final {
public:
    struct Result {
        bool exists = false;
        bool readable = true;
        QString error;
        std::optional<SavedState> decoded;  // none: unreadable, or not a show
        json::Issues issues;
    };

    // Begins reading `path` for the coming start; only once the data folder
    // is the program's.
    static void begin(const QString &path);
    // What was begun for `path`, once it is read; otherwise `path` read now.
    // A reading begun is taken once, whatever its path.
    static Result take(const QString &path);

private:
    static Result readNow(const QString &path);
};

} // namespace tvx
