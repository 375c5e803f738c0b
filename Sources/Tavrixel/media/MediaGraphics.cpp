#include "media/MediaGraphics.h"

#include "media/MediaSettings.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tvx {

namespace {
double atLeast(double seconds, double floor) { return std::isfinite(seconds) ? std::max(seconds, floor) : floor; }
} // namespace

void MediaGraphics::takeLook(const MediaSettings &m)
{
    layout = m.layout;
    window = m.window;
    border = m.border;
    countdownText = m.adCountdownText;
    sponsorPaths = m.sponsors;
    sponsorSeconds = m.sponsorSeconds;
    sponsorPlacement = m.sponsorPlacement;
    sponsorLabel = m.sponsorLabel;
    sponsorStyle = m.sponsorStyle;
    l = m.lframe;
}

double MediaGraphics::countdownLeft(double now) const
{
    return countdownHeld ? *countdownHeld : countdownEnd - now;
}

void MediaGraphics::holdCountdown(bool hold, double now)
{
    if (hold && !countdownHeld)
        countdownHeld = countdownEnd - now;
    else if (!hold && countdownHeld)
        countdownEnd = now + *std::exchange(countdownHeld, std::nullopt);
}

double MediaGraphics::sponsorFadeSeconds(bool on, double animSeconds)
{
    const double d = atLeast(animSeconds, 0.3);
    return on ? d : 0.6 * d;
}

double MediaGraphics::lframeFadeSeconds(bool on, double animSeconds)
{
    const double d = atLeast(animSeconds, 0.4);
    return on ? d : 0.7 * d;
}

void MediaGraphics::showSponsors(bool on, double now, double animSeconds)
{
    if (on) {
        sponsorStart = now;
        sponsors = Fade{};
    }
    sponsors.go(on ? 1 : 0, now, sponsorFadeSeconds(on, animSeconds));
}

void MediaGraphics::showLFrame(bool on, double now, double animSeconds)
{
    if (on) {
        lStart = now;
        lframe = Fade{};
    }
    lframe.go(on ? 1 : 0, now, lframeFadeSeconds(on, animSeconds));
}

} // namespace tvx
