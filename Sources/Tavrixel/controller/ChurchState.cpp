/*
 * Replaces the church settings, hands their Holyrics token to the owner and announces the change
 * before pushing and saving.
 */
#include "controller/ChurchState.h"

#include "controller/AppController.h"

namespace tvx {

void ChurchState::publish()
{
    emit changed();
    emit owner_.changed();
}

void ChurchState::setSettings(const ChurchSettings &value)
{
    settings_ = value;
    owner_.keepHolyricsToken(value.holyrics.token);
    publish();
    owner_.pushChurch();
    owner_.save();
}

} // namespace tvx
