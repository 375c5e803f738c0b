/*
 * Holds, as one plain value, what the church layers need for a frame: theme, texts, settings,
 * placements and a fade for each of the six overlays. The struct has no drawing or timing logic;
 * it carries times on two different clocks, which must not be mixed. `fields` lists the members at
 * compile time, so code can walk them without naming each one.
 */
#pragma once

#include "church/ChurchSettings.h"
#include "core/Fade.h"
#include "core/FieldTable.h"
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
    // On the media clock, like the fades, so the two can be compared directly.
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
    // Compare this only with wall-clock time: an end one minute ahead is the present epoch time
    // plus 60. Subtracting a media-clock value from it gives a meaningless number.
    double countdownEnd = 0;
    Fade announce;
    // Copying the struct copies this vector element by element, whereas the strings and the QR
    // image share their data until one is changed.
    std::vector<Announcement> announcements;
    double announceSeconds = 8;
    double announceStart = 0;
    Placement announcePlacement{0.5, 0.8, 1};
    Fade offering;
    OfferingSettings offeringSettings;
    QImage offeringQR;  // null: no QR

    // Never saved: the table names every field for the checks that walk
    // what the layers draw.
    static constexpr auto fields()
    {
        using namespace fields;
        // Nothing ties this list to the members above, so a new member must be added here by hand;
        // left out, it still compiles but the walking checks never see it. Each entry pairs a name
        // with a member pointer, which needs no instance and so can be `constexpr`.
        return std::tuple{field("theme", &ChurchGraphics::theme),
                          field("lyrics", &ChurchGraphics::lyrics),
                          field("lyricsStyle", &ChurchGraphics::lyricsStyle),
                          field("lyricsText", &ChurchGraphics::lyricsText),
                          field("lyricsPrev", &ChurchGraphics::lyricsPrev),
                          field("lyricsChanged", &ChurchGraphics::lyricsChanged),
                          field("lyricsTitle", &ChurchGraphics::lyricsTitle),
                          field("lyricsIsReference", &ChurchGraphics::lyricsIsReference),
                          field("lyricsIsVerse", &ChurchGraphics::lyricsIsVerse),
                          field("web", &ChurchGraphics::web),
                          field("webSettings", &ChurchGraphics::webSettings),
                          field("verse", &ChurchGraphics::verse),
                          field("verseReference", &ChurchGraphics::verseReference),
                          field("verseText", &ChurchGraphics::verseText),
                          field("versePlacement", &ChurchGraphics::versePlacement),
                          field("countdown", &ChurchGraphics::countdown),
                          field("countdownSettings", &ChurchGraphics::countdownSettings),
                          field("countdownEnd", &ChurchGraphics::countdownEnd),
                          field("announce", &ChurchGraphics::announce),
                          field("announcements", &ChurchGraphics::announcements),
                          field("announceSeconds", &ChurchGraphics::announceSeconds),
                          field("announceStart", &ChurchGraphics::announceStart),
                          field("announcePlacement", &ChurchGraphics::announcePlacement),
                          field("offering", &ChurchGraphics::offering),
                          field("offeringSettings", &ChurchGraphics::offeringSettings),
                          field("offeringQR", &ChurchGraphics::offeringQR)};
    }
};

} // namespace tvx
