// The church side of the controller: the one road from the settings to the
// air, the start-up, the layer switches and the clear.
#include "controller/AppController.h"

#include "church/ChurchLook.h"
#include "church/WebSource.h"
#include "core/CallTrace.h"
#include "graphics/EditTarget.h"
#include "graphics/GraphicsState.h"
#include "graphics/Renderer.h"

#include <algorithm>

namespace tvx {

// The frame store is handed to the renderer once, here, because the page writes into that same
// shared store. Holyrics comes last, after the stored token is restored, and only if the settings
// enable it.
void AppController::setupChurch()
{
    restoreHolyricsToken();
    renderer()->setWebFrames(webSource().frames());
    refreshBibleList();
    pushChurch();
    if (church_.settings().holyrics.enabled)
        startHolyrics();
}

void AppController::pushChurch()
{
    // A full copy, so that the pointer into its verse list taken below stays valid through the
    // calls that follow.
    const ChurchSettings s = church_.settings();
    const Verse *onAir = nullptr;
    if (church_.verseOnID()) {
        // An id that is no longer in the list gives null. The verse fields on air are then left as
        // they were, so deleting the verse being shown does not blank it here.
        const auto it = std::find_if(s.verses.begin(), s.verses.end(),
                                     [&](const Verse &v) { return v.id == *church_.verseOnID(); });
        onAir = it != s.verses.end() ? &*it : nullptr;
    }
    writeOnAir([&](GraphicsState &g) {
        ChurchGraphics &c = g.church;
        takeChurchLook(c, s);
        if (onAir) {
            c.verseReference = onAir->reference;
            c.verseText = onAir->text;
        }
    });
    webSource_->apply(s.web);
    writeOnAir([&](GraphicsState &g) { g.church.offeringSettings = s.offering; });
    pushOfferingQR(s.offering);
    // The Bible is loaded when none has been loaded yet or the chosen file differs, so a change to
    // other settings does not load it again.
    if (!loadedBibleFile_ || *loadedBibleFile_ != s.bibleFile)
        loadBible();
}

void AppController::storeChurch(const ChurchSettings &settings)
{
    church_.setSettings(settings);
}

void AppController::toggleLyrics()
{
    lowerThirdsController_->applyEditIfEditing({EditTarget::lyrics, EditTarget::churchLook});
    church_.setLyricsOn(!church_.lyricsOn());
    applyLyrics();
}

void AppController::toggleWeb()
{
    // The flag is flipped first and read back below. Switching on prepares the page before the
    // fade is written, while switching off only fades.
    church_.setWebOn(!church_.webOn());
    const double now = mediaNow();
    const double length = lowerThirds().transition();
    const bool on = church_.webOn();
    if (on)
        prepareWebPage();
    writeOnAir([=](GraphicsState &g) { g.church.web.go(on ? 1 : 0, now, length); });
}

// When the layer comes on; off, the page stays loaded and capturing.
void AppController::prepareWebPage()
{
    // The settings go in first, so that the load and the capture work from the current ones.
    webSource_->apply(church_.settings().web);
    webSource_->load(false);
    webSource_->startCapture();
}

void AppController::webScroll(double px) { webSource_->scrollBy(px); }

// A verse on air is hidden. Otherwise the last one shown returns if it is still listed, else the
// first: with A and B left after C, the last shown, was deleted, A comes on.
void AppController::toggleVerse()
{
    if (church_.verseOnID()) {
        hideVerse();
        return;
    }
    const auto &verses = church_.settings().verses;
    // An empty list has no first verse to fall back on.
    if (verses.empty())
        return;
    const bool lastStillThere = church_.lastVerseID() && std::any_of(verses.begin(), verses.end(), [&](const Verse &v) {
                                    return v.id == *church_.lastVerseID();
                                });
    showVerse(lastStillThere ? *church_.lastVerseID() : verses.front().id);
}

void AppController::toggleOffering()
{
    lowerThirdsController_->applyEditIfEditing({EditTarget::offering});
    church_.setOfferingOn(!church_.offeringOn());
    const double now = mediaNow();
    // The fade lasts at least 0.7: a transition of 0.3 becomes 0.7, one of 1.2 stays.
    const double length = std::max(lowerThirds().transition(), 0.7);
    const bool on = church_.offeringOn();
    writeOnAir([=](GraphicsState &g) { g.church.offering.go(on ? 1 : 0, now, length); });
}

void AppController::toggleCountdown()
{
    if (church_.countdownOn())
        stopCountdown();
    else
        startCountdown();
}

void AppController::toggleAnnouncements()
{
    lowerThirdsController_->applyEditIfEditing({EditTarget::announce});
    // Only switching on is refused for an empty list. Switching off must still pass, because
    // removeAnnouncement calls this after erasing the last card.
    if (!church_.announceOn() && church_.settings().announcements.empty())
        return;
    church_.setAnnounceOn(!church_.announceOn());
    const double now = mediaNow();
    const double length = std::max(lowerThirds().transition(), 0.6);
    const bool on = church_.announceOn();
    writeOnAir([=](GraphicsState &g) {
        // The rotation starts over only on the way on. On the way off its origin stays, so the
        // card does not jump while it fades.
        if (on)
            g.church.announceStart = now;
        g.church.announce.go(on ? 1 : 0, now, length);
    });
}

void AppController::clearChurch()
{
    church_.setLyricsOn(false);
    church_.setWebOn(false);
    church_.setVerseOnID(std::nullopt);
    // Work still waiting on an earlier ticket must not act on a verse shown after the clear. The
    // countdown's tickets are voided below for the same reason.
    verseGeneration_.voidAll();
    church_.setCountdownOn(false);
    countdownGeneration_.voidAll();
    church_.setAnnounceOn(false);
    church_.setOfferingOn(false);
    const double now = mediaNow();
    // The plain transition, without the minimum lengths some toggles use, so that all six layers
    // leave together.
    const double length = lowerThirds().transition();
    writeOnAir([now, length](GraphicsState &s) {
        for (Fade *f : {&s.church.lyrics, &s.church.web, &s.church.verse, &s.church.countdown,
                        &s.church.announce, &s.church.offering})
            f->go(0, now, length);
    });
}

} // namespace tvx
