// The church side: the one road from the settings to the air, the start-up,
// the layer switches and the clear.
#include "controller/ChurchController.h"

#include "church/ChurchGraphics.h"
#include "church/ChurchLook.h"
#include "church/HolyricsClient.h"
#include "church/WebPage.h"
#include "graphics/renderer/EditTarget.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"

#include <algorithm>

namespace tvx {

// Puts nothing on air; setup does that. The connection made here is what carries every later store
// of the settings to the air and to the save.
ChurchController::ChurchController(const DomainServices &services, WebPage &web, StreamController &stream,
                                   QObject *parent)
    : QObject(parent), services_(services), web_(web), stream_(stream), writes_(services.renderer)
{
    connect(&state_, &ChurchState::settingsStored, this, &ChurchController::settingsStored);
    remoteActions_ = makeRemoteActions();
}

// Defaulted here and not in the header, where HolyricsClient is only declared: the unique_ptr
// needs the complete type to delete it.
ChurchController::~ChurchController() = default;

void ChurchController::applyEditIfEditing(std::initializer_list<EditTarget> targets)
{
    // Inside a batch the operation's writes are still held back. They must reach the renderer
    // before the edit is applied, or the edit would go under them instead of over them.
    if (services_.renderer->editOpen())
        writes_.flush();
    services_.applyEditIfEditing(targets);
}

std::optional<QString> ChurchController::chooseImage(const QString &message)
{
    std::optional<QString> path = services_.chooseImage(message);
    // The same file chosen again may hold a new picture.
    if (path)
        services_.renderer->reloadImage(*path);
    return path;
}

// The token is restored first, ahead of the Holyrics start at the end, which happens only when the
// settings have it enabled. The push in between also loads the Bible, as none has been loaded yet.
void ChurchController::setup()
{
    const Batch batch(writes_);
    restoreHolyricsToken();
    services_.renderer->setWebFrames(web_.frames());
    refreshBibleList();
    pushChurch();
    if (state_.settings().holyrics.enabled)
        startHolyrics();
}

// Runs through the state's signal, so code that stores settings must not call it as well. Storing
// settings from inside it would lead back here.
void ChurchController::settingsStored()
{
    const Batch batch(writes_);
    keepHolyricsToken(state_.settings().holyrics.token);
    pushChurch();
    services_.save();
}

namespace {

// `current` with the target's look as it is in `from`.
ChurchSettings withLookFrom(ChurchSettings current, const ChurchSettings &from, EditTarget target)
{
    // The theme goes back whatever the target. Beyond it only the target's own part is taken, so
    // cancelling a verse edit restores the placement and keeps cards added to the list meanwhile.
    current.theme = from.theme;
    switch (target) {
    case EditTarget::verse:
        current.versePlacement = from.versePlacement;
        break;
    case EditTarget::announce:
        current.announcements = from.announcements;
        current.announceSeconds = from.announceSeconds;
        current.announcePlacement = from.announcePlacement;
        break;
    case EditTarget::countdown:
        current.countdown = from.countdown;
        break;
    case EditTarget::offering:
        current.offering = from.offering;
        break;
    // Takes in the lyrics target and those without a case of their own, such as churchLook.
    default:
        current.lyrics = from.lyrics;
        break;
    }
    return current;
}

} // namespace

// Goes through the ordinary store, so the restored look is also pushed to the air and saved.
void ChurchController::restoreLook(EditTarget target, const ChurchSettings &backup)
{
    state_.setSettings(withLookFrom(state_.settings(), backup, target));
}

// Replaces the settings only. The layer switches and the id of the verse on air stay as they were,
// even when the loaded list lacks that card.
void ChurchController::apply(const ChurchSettings &loaded)
{
    ChurchSettings s = loaded;
    if (s.holyrics.token.isEmpty())
        s.holyrics.token = state_.settings().holyrics.token;
    state_.setSettings(s);
}

void ChurchController::pushChurch()
{
    const Batch batch(writes_);
    const ChurchSettings s = state_.settings();
    // Looked up again on each push, so an edit to the card on air shows at once, without a fade.
    // When the card is no longer in the list this stays empty and the text in the picture is left
    // alone.
    std::optional<Verse> onAir;
    if (state_.verseOnID()) {
        const auto it = std::find_if(s.verses.begin(), s.verses.end(),
                                     [&](const Verse &v) { return v.id == *state_.verseOnID(); });
        if (it != s.verses.end())
            onAir = *it;
    }
    // Takes copies, since a batch may run the write after this method's locals are gone. Look,
    // verse text and offering settings change in one write.
    writes_.write([s, onAir](GraphicsState &g) {
        ChurchGraphics &c = g.edit<ChurchGraphics>();
        takeChurchLook(c, s);
        if (onAir) {
            c.verseReference = onAir->reference;
            c.verseText = onAir->text;
        }
        c.offeringSettings = s.offering;
    });
    web_.apply(s.web);
    pushOfferingQR(s.offering);
    // Every store comes through here, so the Bible is read again only when the chosen file differs
    // from the one last loaded.
    if (!loadedBibleFile_ || *loadedBibleFile_ != s.bibleFile)
        loadBible();
}

// Replaces the whole set. Callers change a fresh copy of the current settings; one kept from
// earlier would undo the stores made since.
void ChurchController::storeChurch(const ChurchSettings &settings)
{
    state_.setSettings(settings);
}

void ChurchController::toggleLyrics()
{
    applyEditIfEditing({EditTarget::lyrics, EditTarget::churchLook});
    state_.setLyricsOn(!state_.lyricsOn());
    applyLyrics();
}

void ChurchController::toggleWeb()
{
    state_.setWebOn(!state_.webOn());
    const double now = mediaNow();
    const double length = transition();
    const bool on = state_.webOn();
    // The page is set up and capturing before the fade up is written.
    if (on)
        prepareWebPage();
    writes_.write([=](GraphicsState &g) { g.edit<ChurchGraphics>().web.go(on ? 1 : 0, now, length); });
}

// When the layer comes on; off, the page stays loaded and capturing.
void ChurchController::prepareWebPage()
{
    // The settings go in before the load, so the page loads with the current ones.
    web_.apply(state_.settings().web);
    web_.load(false);
    web_.startCapture();
}

void ChurchController::webScroll(double px) { web_.scrollBy(px); }

void ChurchController::toggleVerse()
{
    if (state_.verseOnID()) {
        hideVerse();
        return;
    }
    const auto &verses = state_.settings().verses;
    if (verses.empty())
        return;
    // The last card shown may have been removed or replaced by a loaded show. Then the first card
    // of the list goes up instead.
    const bool lastStillThere = state_.lastVerseID() && std::any_of(verses.begin(), verses.end(), [&](const Verse &v) {
                                    return v.id == *state_.lastVerseID();
                                });
    showVerse(lastStillThere ? *state_.lastVerseID() : verses.front().id);
}

void ChurchController::toggleOffering()
{
    applyEditIfEditing({EditTarget::offering});
    state_.setOfferingOn(!state_.offeringOn());
    const double now = mediaNow();
    // A floor under the transition: 0.3 gives 0.7 s, while 1.2 stays 1.2 s.
    const double length = std::max(transition(), 0.7);
    const bool on = state_.offeringOn();
    writes_.write([=](GraphicsState &g) { g.edit<ChurchGraphics>().offering.go(on ? 1 : 0, now, length); });
}

void ChurchController::toggleCountdown()
{
    if (state_.countdownOn())
        stopCountdown();
    else
        startCountdown();
}

void ChurchController::toggleAnnouncements()
{
    applyEditIfEditing({EditTarget::announce});
    // Refuses only the way in. Announcements on air can be switched off even when the list has
    // become empty.
    if (!state_.announceOn() && state_.settings().announcements.empty())
        return;
    state_.setAnnounceOn(!state_.announceOn());
    const double now = mediaNow();
    const double length = std::max(transition(), 0.6);
    const bool on = state_.announceOn();
    writes_.write([=](GraphicsState &g) {
        // The start time is renewed only on the way in. On the way out it keeps its value, so the
        // fade doesn't restart the announcements.
        if (on)
            g.edit<ChurchGraphics>().announceStart = now;
        g.edit<ChurchGraphics>().announce.go(on ? 1 : 0, now, length);
    });
}

// Sets the switches directly instead of calling the toggles, so all six layers leave in one write,
// over the same length and without the toggles' minimum times. The Holyrics poll and the web
// capture are not stopped, and the last verse is still remembered.
void ChurchController::clearChurch()
{
    state_.setLyricsOn(false);
    state_.setWebOn(false);
    state_.setVerseOnID(std::nullopt);
    // Voided here and for the countdown below, so that no step scheduled before the clear acts on
    // the layers after it.
    verseGeneration_.voidAll();
    state_.setCountdownOn(false);
    countdownGeneration_.voidAll();
    state_.setAnnounceOn(false);
    state_.setOfferingOn(false);
    const double now = mediaNow();
    const double length = transition();
    writes_.write([now, length](GraphicsState &s) {
        ChurchGraphics &c = s.edit<ChurchGraphics>();
        for (Fade *f : {&c.lyrics, &c.web, &c.verse, &c.countdown, &c.announce, &c.offering})
            f->go(0, now, length);
    });
}

} // namespace tvx
