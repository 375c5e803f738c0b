// The service countdown (its end is wall-clock time, so a time of day stays
// right) and the rotating announcements (on the media clock).
#include "controller/AppController.h"

#include "graphics/EditTarget.h"
#include "graphics/GraphicsState.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace tvx {

double AppController::wallNow() const
{
    // Seconds since the epoch, with milliseconds as the fraction. A clock set in wallClock_ takes
    // the place of the system's.
    return wallClock_ ? wallClock_() : double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

void AppController::startCountdown()
{
    lowerThirdsController_->applyEditIfEditing({EditTarget::countdown});
    // A hide still waiting from an earlier run would otherwise stop the new countdown at the old
    // time.
    countdownGeneration_.voidAll();
    // Rounded, not cut: seconds held as a double can fall just short of a whole millisecond, and
    // cutting would lose it.
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(wallNow() * 1000)));
    const double end = double(church_.settings().countdown.endDate(from).toMSecsSinceEpoch()) / 1000.0;
    church_.setCountdownEnd(end);
    const double now = mediaNow();
    // Starting again while the countdown is on only moves its end. The fade is not run a second
    // time.
    const bool wasOn = church_.countdownOn();
    const double length = std::max(lowerThirds().transition(), 0.6);
    writeOnAir([=](GraphicsState &g) {
        g.church.countdownEnd = end;
        if (!wasOn)
            g.church.countdown.go(1, now, length);
    });
    church_.setCountdownOn(true);
    // Comes after the new end is stored, because the delay is worked out from it.
    scheduleCountdownHide();
}

void AppController::stopCountdown()
{
    // Voids the hide still waiting when the operator stops by hand. The timed hide ends here as
    // well.
    countdownGeneration_.voidAll();
    church_.setCountdownOn(false);
    const double now = mediaNow();
    const double length = std::max(lowerThirds().transition(), 0.6);
    writeOnAir([=](GraphicsState &g) { g.church.countdown.go(0, now, length); });
}

void AppController::addCountdownTime(double seconds)
{
    // An infinite or NaN amount would spoil the stored end, and every later sum made from it.
    if (!church_.countdownOn() || !std::isfinite(seconds))
        return;
    countdownGeneration_.voidAll();
    // A countdown already at zero restarts from now.
    const double end = seconds + std::max(wallNow(), church_.countdownEnd());
    // With the clock at 1000, adding 60 to an end of 1030 gives 1090, but to an end of 940 gives
    // 1060.
    church_.setCountdownEnd(end);
    writeOnAir([=](GraphicsState &g) { g.church.countdownEnd = end; });
    scheduleCountdownHide();
}

void AppController::scheduleCountdownHide()
{
    if (!church_.settings().countdown.hideAtEnd)
        return;
    // The countdown stays four seconds past its end: 30 seconds left give a delay of 34. An end
    // already past counts as nothing left, so the delay is 4.
    const double delay = std::max(0.0, church_.countdownEnd() - wallNow()) + 4;
    scheduler_->after(delay, this, countdownGeneration_.ticket(), [this] {
        if (church_.countdownOn())
            stopCountdown();
    });
}

void AppController::chooseCountdownBackground()
{
    const std::optional<QString> path = chooseImage(QStringLiteral("Imagem de fundo da contagem em tela cheia"));
    if (!path)
        return;
    forgetImage(*path);
    // Copied only after the chooser has closed, so that settings changed while it was open are not
    // overwritten.
    ChurchSettings s = church_.settings();
    s.countdown.bgImagePath = *path;
    storeChurch(s);
}

QUuid AppController::addAnnouncement()
{
    Announcement card;
    card.title = QStringLiteral("Novo aviso");
    card.body = QStringLiteral("Escreva aqui o recado.");
    ChurchSettings s = church_.settings();
    s.announcements.push_back(card);
    storeChurch(s);
    return card.id;
}

void AppController::removeAnnouncement(const std::optional<QUuid> &id)
{
    if (!id)
        return;
    ChurchSettings s = church_.settings();
    std::erase_if(s.announcements, [&](const Announcement &a) { return a.id == *id; });
    storeChurch(s);
    // Removing the last card while the layer is on air takes the layer off too.
    if (church_.settings().announcements.empty() && church_.announceOn())
        toggleAnnouncements();
}

void AppController::chooseAnnouncementImage(const QUuid &id)
{
    const auto has = [&] {
        return std::any_of(church_.settings().announcements.begin(), church_.settings().announcements.end(),
                           [&](const Announcement &a) { return a.id == id; });
    };
    // Checked before the chooser opens, so the operator is not asked for a picture for a card that
    // is gone.
    if (!has())
        return;
    const std::optional<QString> path = chooseImage(QStringLiteral("Imagem do aviso (arte, foto ou cartaz)"));
    if (!path)
        return;
    forgetImage(*path);
    ChurchSettings s = church_.settings();
    // By id, not by the position seen before the panel: the list may have
    // changed while it was open.
    for (Announcement &a : s.announcements)
        if (a.id == id) {
            a.imagePath = *path;
            break;
        }
    // If the card was removed while the chooser was open, the loop matched nothing and the
    // settings are stored unchanged.
    storeChurch(s);
}

void AppController::nextAnnouncement()
{
    if (!church_.announceOn())
        return;
    // The minimum of 2 also keeps the division by the period below away from zero.
    const double period = std::max(church_.settings().announceSeconds, 2.0);
    // A quarter of the period, at most 0.6: a period of 2 gives 0.5, one of 8 gives 0.6.
    const double fade = std::min(period * 0.25, 0.6);
    const double now = mediaNow();
    // The rotation jumps to `fade` seconds before the end of the current
    // card's period: where the cross-fade to the next card starts.
    writeOnAir([=](GraphicsState &g) {
        double &start = g.church.announceStart;
        const double e = std::max(0.0, now - start);
        // With a period of 8, a fade of 0.6 and 19 elapsed, the card is 3 into its period and 5
        // are left. The start moves back by 4.4, which makes 23.4 elapsed: 0.6 before the change
        // at 24.
        const double left = period - (e - period * std::floor(e / period));
        start -= left - fade;
    });
}

} // namespace tvx
