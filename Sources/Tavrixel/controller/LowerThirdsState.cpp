/*
 * Setters that store a value first and signal afterwards, so a directly connected slot already
 * reads the new value. None compares with the old value: writing an equal one still signals, and
 * still asks for a save.
 */
#include "controller/LowerThirdsState.h"

namespace tvx {

void LowerThirdsState::publish() { emit changed(); }

void LowerThirdsState::setRundown(const std::vector<LowerThird> &value)
{
    rundown_ = value;
    // Counted before the signals go out, so a listener comparing counts already sees the new one.
    ++rundownWrites_;
    publish();
    emit onAirChanged();
    emit saveRequested();
}

void LowerThirdsState::setStyles(const std::vector<LTStyle> &value)
{
    styles_ = value;
    publish();
    emit onAirChanged();
    emit saveRequested();
}

void LowerThirdsState::setDefaultStyleID(const std::optional<QUuid> &value)
{
    defaultStyleID_ = value;
    publish();
    emit saveRequested();
}

void LowerThirdsState::setTransition(const double &value)
{
    transition_ = value;
    publish();
    emit saveRequested();
}

void LowerThirdsState::setAutoOut(const double &value)
{
    autoOut_ = value;
    publish();
    emit saveRequested();
}

void LowerThirdsState::setAutoAdvance(const bool &value)
{
    autoAdvance_ = value;
    publish();
    emit saveRequested();
}

} // namespace tvx
