#pragma once

#include "church/ChurchGraphics.h"
#include "church/ChurchSettings.h"

namespace tvx {

// The settings the church layers are drawn with, as the settings push
// carries them; the offering's settings, the texts and the fades are left
// alone.
inline void takeChurchLook(ChurchGraphics &c, const ChurchSettings &s)
{
    c.theme = s.theme;
    c.lyricsStyle = s.lyrics;
    c.webSettings = s.web;
    c.versePlacement = s.versePlacement;
    c.countdownSettings = s.countdown;
    c.announcements = s.announcements;
    c.announceSeconds = s.announceSeconds;
    c.announcePlacement = s.announcePlacement;
}

} // namespace tvx
