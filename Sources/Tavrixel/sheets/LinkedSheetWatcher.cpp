/*
 * Decides a check from three dates alone and keeps no state; the caller holds the dates of the
 * last read and last failure.
 */
#include "sheets/LinkedSheetWatcher.h"

namespace tvx {

LinkedSheetWatcher::Step LinkedSheetWatcher::step(const std::optional<QDateTime> &modified,
                                                  const std::optional<QDateTime> &lastRead,
                                                  const std::optional<QDateTime> &lastFailed)
{
    if (!modified)
        return Step::missing;
    if (lastRead && *modified <= *lastRead)
        return Step::nothing;
    // With a failure at 10:05, a file still dated 10:05 is left alone and one dated 10:06 is read.
    if (lastFailed && *modified == *lastFailed)
        return Step::nothing;
    return Step::reload;
}

} // namespace tvx
