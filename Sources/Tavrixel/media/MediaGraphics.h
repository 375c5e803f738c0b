#pragma once

#include "core/Fade.h"
#include "core/FieldTable.h"
#include "graphics/Placement.h"
#include "media/LFrameSettings.h"
#include "media/MediaEnums.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tvx {

struct MediaSettings;

// The media part of the on-air graphics state; never saved. The look fields
// are copies of the media settings; every time is media-clock seconds.
struct MediaGraphics {
    Fade fade;  // the picture's alpha; the break countdown is drawn with it too
    MediaLayout layout = MediaLayout::fullscreen;
    Placement window{0.66, 0.4, 0.5};
    bool border = true;
    bool countdownOn = false;
    double countdownEnd = 0;  // when the break ends
    // Seconds left, held while the media is paused; none while it runs.
    std::optional<double> countdownHeld;
    QString countdownText = QStringLiteral("VOLTAMOS EM");
    Fade sponsors;
    QStringList sponsorPaths;
    double sponsorSeconds = 6.0;
    double sponsorStart = 0;  // the logo rotation counts from here
    Placement sponsorPlacement{0.87, 0.13, 1.0};
    QString sponsorLabel = QStringLiteral("PATROCÍNIO");
    SponsorStyle sponsorStyle = SponsorStyle::glass;
    Fade lframe;
    LFrameSettings l;
    double lStart = 0;  // the side-image rotation counts from here

    // The table names every field for the checks that walk what the layers draw.
    static constexpr auto fields()
    {
        using namespace fields;
        return std::tuple{field("fade", &MediaGraphics::fade),
                          field("layout", &MediaGraphics::layout),
                          field("window", &MediaGraphics::window),
                          field("border", &MediaGraphics::border),
                          field("countdownOn", &MediaGraphics::countdownOn),
                          field("countdownEnd", &MediaGraphics::countdownEnd),
                          field("countdownHeld", &MediaGraphics::countdownHeld),
                          field("countdownText", &MediaGraphics::countdownText),
                          field("sponsors", &MediaGraphics::sponsors),
                          field("sponsorPaths", &MediaGraphics::sponsorPaths),
                          field("sponsorSeconds", &MediaGraphics::sponsorSeconds),
                          field("sponsorStart", &MediaGraphics::sponsorStart),
                          field("sponsorPlacement", &MediaGraphics::sponsorPlacement),
                          field("sponsorLabel", &MediaGraphics::sponsorLabel),
                          field("sponsorStyle", &MediaGraphics::sponsorStyle),
                          field("lframe", &MediaGraphics::lframe),
                          field("l", &MediaGraphics::l),
                          field("lStart", &MediaGraphics::lStart)};
    }

    // Seconds until the break ends, as the countdown shows them at `now`.
    double countdownLeft(double now) const;
    // Holds the countdown where it stands, or lets it run on from there.
    void holdCountdown(bool hold, double now);

    // Copies the settings' look; fades and the countdown are left alone, so a
    // settings change never restarts an animation. A rotation whose period or
    // images change at `now` goes on from the image it shows, at the same
    // point of its period, instead of jumping to another image.
    void takeLook(const MediaSettings &settings, double now);
    // The sponsor box on or off air at `now`: on starts from nothing and from
    // the first logo, off fades from wherever it stands. `animSeconds` is the
    // football theme's animation time.
    void showSponsors(bool on, double now, double animSeconds);
    void showLFrame(bool on, double now, double animSeconds);

    // Fade lengths of the two overlays, in and out.
    static double sponsorFadeSeconds(bool on, double animSeconds);
    static double lframeFadeSeconds(bool on, double animSeconds);
};

} // namespace tvx
