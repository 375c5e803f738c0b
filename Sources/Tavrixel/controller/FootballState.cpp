#include "controller/FootballState.h"

#include "controller/AppController.h"

namespace tvx {

void FootballState::publish()
{
    emit changed();
    emit owner_.changed();
}

void FootballState::setMatch(const Match &value)
{
    const Match old = std::exchange(match_, value);
    publish();
    owner_.matchWritten(old);
}

} // namespace tvx
