/*
 * Keeps the on-air media state in step with the settings and the operator's switches. It stores
 * start times, an end time and fades rather than counters, so what shows follows from the clock
 * passed in. Every `now` must therefore come from the same clock.
 */
#include "media/MediaGraphics.h"

#include "media/MediaSettings.h"
#include "media/RotationFrame.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tvx {

namespace {
// NaN and both infinities give the floor, which keeps them out of the fade lengths.
double atLeast(double seconds, double floor) { return std::isfinite(seconds) ? std::max(seconds, floor) : floor; }

// Moves a rotation's start so that the image shown at `now` under the old
// list and period is still shown under the new ones, as far into its period
// as it was (short of the dissolve, which a shorter period may have passed).
void keepShownImage(const QStringList &before, double periodBefore, const QStringList &after, double period,
                    double &start, double now)
{
    if ((before == after && (periodBefore == period || (std::isnan(periodBefore) && std::isnan(period))))
        || before.isEmpty() || after.isEmpty() || !RotationFrame::runs(period))
        return;
    const RotationFrame shown = RotationFrame::at(size_t(before.size()), periodBefore, start, now);
    const QString &image = before[qsizetype(shown.current)];
    qsizetype index = after.indexOf(image);
    // The shown image left the list: stay at its position, or at the last image when the new list
    // is shorter.
    if (index < 0)
        index = std::min(qsizetype(shown.current), after.size() - 1);
    const double dissolve = std::min(period / 3, 0.7);
    // From 6 s to 3 s, a phase of 5 s is cut to 2.3 s, where the new dissolve is just about to
    // begin.
    const double phase = std::min(shown.phase, std::max(period - dissolve, 0.0));
    // With three images going from 6 s to 10 s at now = 15, the third is 3 s in, so the start
    // becomes 15 - (20 + 3) = -8.
    start = RotationFrame::startFor(size_t(index), phase, period, now);
}

} // namespace

void MediaGraphics::takeLook(const MediaSettings &m, double now)
{
    // Both calls must come before the copies below, which overwrite the old lists and periods they
    // compare with.
    keepShownImage(sponsorPaths, sponsorSeconds, m.sponsors, m.sponsorSeconds, sponsorStart, now);
    keepShownImage(l.sideImages, l.sideSeconds, m.lframe.sideImages, m.lframe.sideSeconds, lStart, now);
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
    // Repeating the same request changes nothing. An end of 100 held at 70 keeps 30 s; let go at
    // 90, the end moves to 120.
    if (hold && !countdownHeld)
        countdownHeld = countdownEnd - now;
    else if (!hold && countdownHeld)
        countdownEnd = now + *std::exchange(countdownHeld, std::nullopt);
}

double MediaGraphics::sponsorFadeSeconds(bool on, double animSeconds)
{
    const double d = atLeast(animSeconds, 0.3);
    // An animation time of 1 s fades in over 1 s and out over 0.6 s; at the floor these are 0.3 s
    // and 0.18 s.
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
