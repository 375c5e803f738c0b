/*
 * Stores each new value before any signal goes out, so a listener reading it back sees the new
 * one. No setter compares with the old value: writing the same text, speed or style again still
 * puts it on air and asks for another save.
 */
#include "controller/LayersState.h"

namespace tvx {

void LayersState::publish() { emit changed(); }

void LayersState::setCrawlText(const QString &value)
{
    crawlText_ = value;
    publish();
    emit lookChanged();
    emit saveRequested();
}

void LayersState::setCrawlSpeed(const double &value)
{
    crawlSpeed_ = value;
    publish();
    emit lookChanged();
    emit saveRequested();
}

// Clearing the logo with none reads no file, but still reaches the air and the save.
void LayersState::setLogoPath(const std::optional<QString> &value)
{
    logoPath_ = value;
    publish();
    // The same path again still reads the file anew: it may have been replaced.
    if (value)
        emit imageChosen(*value);
    emit lookChanged();
    emit saveRequested();
}

void LayersState::setClockSeconds(const bool &value)
{
    clockSeconds_ = value;
    publish();
    emit lookChanged();
    emit saveRequested();
}

void LayersState::setGlobal(const GlobalStyle &value)
{
    global_ = value;
    publish();
    emit lookChanged();
    emit saveRequested();
}

} // namespace tvx
