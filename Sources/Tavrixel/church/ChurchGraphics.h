#pragma once

#include "church/ChurchSettings.h"
#include "core/Fade.h"
#include "graphics/Placement.h"

#include <QImage>
#include <QString>

#include <vector>

namespace tvx {

// The church part of the graphics state: what the church layers draw. Fades
// and `lyricsChanged`, `announceStart` are media-clock seconds;
// `countdownEnd` is wall-clock seconds since 1970.
struct ChurchGraphics {
    ChurchTheme theme;
    Fade lyrics;
    LyricsStyle lyricsStyle;
    QString lyricsText;
    QString lyricsPrev;
    double lyricsChanged = 0;
    QString lyricsTitle;
    bool lyricsIsReference = false;
    bool lyricsIsVerse = false;
    Fade web;
    WebSourceSettings webSettings;
    Fade verse;
    QString verseReference;
    QString verseText;
    Placement versePlacement{0.5, 0.8, 1};
    Fade countdown;
    CountdownSettings countdownSettings;
    double countdownEnd = 0;
    Fade announce;
    std::vector<Announcement> announcements;
    double announceSeconds = 8;
    double announceStart = 0;
    Placement announcePlacement{0.5, 0.8, 1};
    Fade offering;
    OfferingSettings offeringSettings;
    QImage offeringQR;  // null: no QR
};

} // namespace tvx
