#include "controller/FootballState.h"

namespace tvx {

void FootballState::setMatch(const Match &value)
{
    // Written with itself (a redraw's write-back): keep it from moving away first.
    if (&value == &match_) {
        const Match same = value;
        setMatch(same);
        return;
    }
    const Match old = std::exchange(match_, value);
    publish();
    emit matchWritten(old);
}

} // namespace tvx
