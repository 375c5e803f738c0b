// The church side of the controller: the one road from the settings to the
// air, the start-up, the layer switches and the clear.
#include "controller/AppController.h"

#include "church/WebSource.h"
#include "core/CallTrace.h"
#include "graphics/EditTarget.h"
#include "graphics/GraphicsState.h"
#include "graphics/Renderer.h"

#include <algorithm>

namespace tvx {

void AppController::setupChurch()
{
    renderer()->setWebFrames(webSource().frames());
    refreshBibleList();
    pushChurch();
}

void AppController::pushChurch()
{
    const ChurchSettings s = church_;
    const Verse *onAir = nullptr;
    if (verseOnID_) {
        const auto it = std::find_if(s.verses.begin(), s.verses.end(),
                                     [&](const Verse &v) { return v.id == *verseOnID_; });
        onAir = it != s.verses.end() ? &*it : nullptr;
    }
    writeOnAir([&](GraphicsState &g) {
        ChurchGraphics &c = g.church;
        c.theme = s.theme;
        c.lyricsStyle = s.lyrics;
        c.webSettings = s.web;
        c.versePlacement = s.versePlacement;
        c.countdownSettings = s.countdown;
        c.announcements = s.announcements;
        c.announceSeconds = s.announceSeconds;
        c.announcePlacement = s.announcePlacement;
        if (onAir) {
            c.verseReference = onAir->reference;
            c.verseText = onAir->text;
        }
    });
    writeOnAir([&](GraphicsState &g) { g.church.offeringSettings = s.offering; });
    if (!loadedBibleFile || *loadedBibleFile != s.bibleFile)
        loadBible();
}

void AppController::storeChurch(const ChurchSettings &settings)
{
    church_ = settings;
    publish(&AppController::churchChanged);
    pushChurch();
    save();
}

void AppController::cancelHolyrics() { calltrace::note(QStringLiteral("holyrics.cancel")); }

// Until the lyrics feed lands the layer shows what it holds whenever the
// switch is on.
void AppController::applyLyrics()
{
    const double now = mediaNow();
    const double length = transition_;
    const bool on = lyricsOn_;
    writeOnAir([=](GraphicsState &g) { g.church.lyrics.go(on ? 1 : 0, now, length); });
}

void AppController::toggleLyrics()
{
    applyEditIfEditing({EditTarget::lyrics, EditTarget::churchLook});
    setLyricsOn(!lyricsOn_);
    applyLyrics();
}

void AppController::toggleWeb()
{
    setWebOn(!webOn_);
    const double now = mediaNow();
    const double length = transition_;
    const bool on = webOn_;
    writeOnAir([=](GraphicsState &g) { g.church.web.go(on ? 1 : 0, now, length); });
}

void AppController::toggleVerse()
{
    if (verseOnID_) {
        hideVerse();
        return;
    }
    const auto &verses = church_.verses;
    if (verses.empty())
        return;
    const bool lastStillThere = lastVerseID_ && std::any_of(verses.begin(), verses.end(), [&](const Verse &v) {
                                    return v.id == *lastVerseID_;
                                });
    showVerse(lastStillThere ? *lastVerseID_ : verses.front().id);
}

void AppController::toggleOffering()
{
    applyEditIfEditing({EditTarget::offering});
    setOfferingOn(!offeringOn_);
    const double now = mediaNow();
    const double length = std::max(transition_, 0.7);
    const bool on = offeringOn_;
    writeOnAir([=](GraphicsState &g) { g.church.offering.go(on ? 1 : 0, now, length); });
}

void AppController::toggleCountdown()
{
    if (countdownOn_)
        stopCountdown();
    else
        startCountdown();
}

void AppController::toggleAnnouncements()
{
    applyEditIfEditing({EditTarget::announce});
    if (!announceOn_ && church_.announcements.empty())
        return;
    setAnnounceOn(!announceOn_);
    const double now = mediaNow();
    const double length = std::max(transition_, 0.6);
    const bool on = announceOn_;
    writeOnAir([=](GraphicsState &g) {
        if (on)
            g.church.announceStart = now;
        g.church.announce.go(on ? 1 : 0, now, length);
    });
}

void AppController::clearChurch()
{
    setLyricsOn(false);
    setWebOn(false);
    setVerseOnID(std::nullopt);
    verseGeneration.voidAll();
    setCountdownOn(false);
    countdownGeneration.voidAll();
    setAnnounceOn(false);
    setOfferingOn(false);
    const double now = mediaNow();
    const double length = transition_;
    writeOnAir([now, length](GraphicsState &s) {
        for (Fade *f : {&s.church.lyrics, &s.church.web, &s.church.verse, &s.church.countdown,
                        &s.church.announce, &s.church.offering})
            f->go(0, now, length);
    });
}

} // namespace tvx
