#include "controller/LayersState.h"

#include "controller/AppController.h"
#include "graphics/GraphicsState.h"

namespace tvx {

void LayersState::publish()
{
    emit changed();
    emit owner_.changed();
}

void LayersState::setCrawlText(const QString &value)
{
    crawlText_ = value;
    publish();
    owner_.writeOnAir([value](GraphicsState &s) { s.crawlText = value; });
    owner_.save();
}

void LayersState::setCrawlSpeed(const double &value)
{
    crawlSpeed_ = value;
    publish();
    owner_.writeOnAir([value](GraphicsState &s) { s.crawlSpeed = value; });
    owner_.save();
}

void LayersState::setLogoPath(const std::optional<QString> &value)
{
    logoPath_ = value;
    publish();
    // The same path again still reads the file anew: it may have been replaced.
    if (value)
        owner_.forgetImage(*value);
    owner_.writeOnAir([value](GraphicsState &s) { s.logoPath = value; });
    owner_.save();
}

void LayersState::setClockSeconds(const bool &value)
{
    clockSeconds_ = value;
    publish();
    owner_.writeOnAir([value](GraphicsState &s) { s.clockSeconds = value; });
    owner_.save();
}

void LayersState::setGlobal(const GlobalStyle &value)
{
    global_ = value;
    publish();
    owner_.writeOnAir([value](GraphicsState &s) { s.global = value; });
    owner_.save();
}

} // namespace tvx
