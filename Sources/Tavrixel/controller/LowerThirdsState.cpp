#include "controller/LowerThirdsState.h"

#include "controller/AppController.h"

namespace tvx {

void LowerThirdsState::publish()
{
    emit changed();
    emit owner_.changed();
}

void LowerThirdsState::setRundown(const std::vector<LowerThird> &value)
{
    rundown_ = value;
    publish();
    owner_.syncOnAir();
    owner_.save();
}

void LowerThirdsState::setStyles(const std::vector<LTStyle> &value)
{
    styles_ = value;
    publish();
    owner_.syncOnAir();
    owner_.save();
}

void LowerThirdsState::setDefaultStyleID(const std::optional<QUuid> &value)
{
    defaultStyleID_ = value;
    publish();
    owner_.save();
}

void LowerThirdsState::setTransition(const double &value)
{
    transition_ = value;
    publish();
    owner_.save();
}

void LowerThirdsState::setAutoOut(const double &value)
{
    autoOut_ = value;
    publish();
    owner_.save();
}

void LowerThirdsState::setAutoAdvance(const bool &value)
{
    autoAdvance_ = value;
    publish();
    owner_.save();
}

} // namespace tvx
