// The service countdown (its end is wall-clock time, so a time of day stays
// right) and the rotating announcements (on the media clock).
#include "controller/ChurchController.h"

#include "church/ChurchGraphics.h"
#include "core/Scheduler.h"
#include "graphics/renderer/EditTarget.h"
#include "graphics/renderer/GraphicsState.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace tvx {

void ChurchController::startCountdown()
{
    // Done before the settings are read, so an edit applied here counts for the end time worked
    // out below.
    applyEditIfEditing({EditTarget::countdown});
    // Voids the hide planned for an earlier run, which would otherwise take this countdown off the
    // air.
    countdownGeneration_.voidAll();
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(wallNow() * 1000)));
    const double end = double(state_.settings().countdown.endDate(from).toMSecsSinceEpoch()) / 1000.0;
    state_.setCountdownEnd(end);
    const double now = mediaNow();
    // Read before the state is switched on below. A countdown already on air just gets its new
    // end; one that was off also fades in.
    const bool wasOn = state_.countdownOn();
    // The fade lasts 0.6 seconds at least: a transition of 0.3 becomes 0.6, one of 1 stays 1.
    const double length = std::max(transition(), 0.6);
    writes_.write([=](GraphicsState &g) {
        g.edit<ChurchGraphics>().countdownEnd = end;
        if (!wasOn)
            g.edit<ChurchGraphics>().countdown.go(1, now, length);
    });
    state_.setCountdownOn(true);
    scheduleCountdownHide();
}

void ChurchController::stopCountdown()
{
    // The planned hide is voided too, so it cannot act on a countdown started later.
    countdownGeneration_.voidAll();
    state_.setCountdownOn(false);
    const double now = mediaNow();
    const double length = std::max(transition(), 0.6);
    writes_.write([=](GraphicsState &g) { g.edit<ChurchGraphics>().countdown.go(0, now, length); });
}

void ChurchController::addCountdownTime(double seconds)
{
    // std::clamp would let a NaN through, so times that are not finite are turned away here.
    if (!state_.countdownOn() || !std::isfinite(seconds))
        return;
    countdownGeneration_.voidAll();
    // A countdown already at zero restarts from now; it never runs below
    // zero or past what the texts can show; below zero it ends in the past.
    const double now = wallNow();
    // With the end 30 seconds in the past, adding 60 counts from now and leaves 60. With 100
    // seconds left, taking 160 away puts the end 60 seconds in the past.
    const double end = std::clamp(seconds + std::max(now, state_.countdownEnd()), now - longestCountdown,
                                  now + longestCountdown);
    state_.setCountdownEnd(end);
    writes_.write([=](GraphicsState &g) { g.edit<ChurchGraphics>().countdownEnd = end; });
    // The hide for the old end was voided above, so one is planned again for the new end.
    scheduleCountdownHide();
}

void ChurchController::scheduleCountdownHide()
{
    if (!state_.settings().countdown.hideAtEnd)
        return;
    // Four seconds are left after zero: an end 10 seconds ahead hides after 14, one already past
    // after 4. The ticket makes the call void if the countdown is restarted, stopped or given more
    // time before then.
    const double delay = std::max(0.0, state_.countdownEnd() - wallNow()) + 4;
    services_.scheduler->after(delay, this, countdownGeneration_.ticket(), [this] {
        if (state_.countdownOn())
            stopCountdown();
    });
}

void ChurchController::chooseCountdownBackground()
{
    const std::optional<QString> path = chooseImage(QStringLiteral("Imagem de fundo da contagem em tela cheia"));
    if (!path)
        return;
    // Read after the chooser returns, so changes made while it was open are not overwritten.
    ChurchSettings s = state_.settings();
    s.countdown.bgImagePath = *path;
    storeChurch(s);
}

QUuid ChurchController::addAnnouncement()
{
    Announcement card;
    card.title = QStringLiteral("Novo aviso");
    card.body = QStringLiteral("Escreva aqui o recado.");
    ChurchSettings s = state_.settings();
    s.announcements.push_back(card);
    storeChurch(s);
    // The id comes with the new card and is the one stored in the list, so the caller can find the
    // card by it.
    return card.id;
}

void ChurchController::removeAnnouncement(const std::optional<QUuid> &id)
{
    if (!id)
        return;
    const Batch batch(writes_);
    ChurchSettings s = state_.settings();
    std::erase_if(s.announcements, [&](const Announcement &a) { return a.id == *id; });
    storeChurch(s);
    // Removing the last card takes the announcements off the air. The test reads the state again,
    // after the store.
    if (state_.settings().announcements.empty() && state_.announceOn())
        toggleAnnouncements();
}

void ChurchController::chooseAnnouncementImage(const QUuid &id)
{
    const auto has = [&] {
        return std::any_of(state_.settings().announcements.begin(), state_.settings().announcements.end(),
                           [&](const Announcement &a) { return a.id == id; });
    };
    // Tested before the chooser opens, so an unknown id does not ask the operator for a picture.
    if (!has())
        return;
    const std::optional<QString> path = chooseImage(QStringLiteral("Imagem do aviso (arte, foto ou cartaz)"));
    if (!path)
        return;
    ChurchSettings s = state_.settings();
    // By id, not by the position seen before the panel: the list may have
    // changed while it was open.
    for (Announcement &a : s.announcements)
        if (a.id == id) {
            a.imagePath = *path;
            break;
        }
    storeChurch(s);
}

std::optional<QString> ChurchController::announceNeeds() const
{
    // An empty list stands in the way of switching on, not of switching off.
    if (!state_.announceOn() && state_.settings().announcements.empty())
        return QStringLiteral("Não há avisos: adicione-os na página Igreja.");
    return std::nullopt;
}

std::optional<QString> ChurchController::nextAnnouncementNeeds() const
{
    if (!state_.announceOn())
        return QStringLiteral("Os avisos não estão no ar.");
    return std::nullopt;
}

void ChurchController::nextAnnouncement()
{
    if (!state_.announceOn())
        return;
    const double period = std::max(state_.settings().announceSeconds, 2.0);
    // A quarter of the period, 0.6 seconds at most: a period of 2 gives 0.5, one of 10 gives 0.6.
    const double fade = std::min(period * 0.25, 0.6);
    const double now = mediaNow();
    // The rotation jumps to `fade` seconds before the end of the current
    // card's period: where the cross-fade to the next card starts.
    writes_.write([=](GraphicsState &g) {
        double &start = g.edit<ChurchGraphics>().announceStart;
        const double e = std::max(0.0, now - start);
        const double left = period - (e - period * std::floor(e / period));
        // Moving the start back makes the cards appear older. With a period of 10, a fade of 0.6
        // and 23 seconds elapsed, the card is at 3 and 7 are left; the start moves back 6.4, so
        // 29.4 have elapsed and 0.6 remain.
        start -= left - fade;
    });
}

} // namespace tvx
