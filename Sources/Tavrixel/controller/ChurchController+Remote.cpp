// The church's remote actions, in protocol order, and its part of the live
// state document.
#include "controller/ChurchController.h"

#include "church/WebPage.h"
#include "remote/JsonText.h"

#include <QDateTime>

namespace tvx {

using ControlParams::Params;

// The constructor builds this table once. The lambdas capture this, so each condition and list
// size is read when the action is asked for, not when the table is made. A need answers none when
// the action may run, otherwise the message saying why not. The last string in a row, where not
// empty, is a key that addLiveState writes: renaming one there means renaming it here. The
// Holyrics row names holyrics_ok, not holyrics_on.
RemoteActionTable ChurchController::makeRemoteActions()
{
    using namespace RemoteActions;
    const Group row{QStringLiteral("Igreja")};
    using Why = std::optional<QString>;
    // The page's scroll lives in the browser: nothing a client reads moves.
    const RemoteNeeds webOn = needing([this]() -> Why {
        if (!state_.webOn())
            return QStringLiteral("A fonte web não está no ar.");
        return std::nullopt;
    });
    // An empty list is no obstacle while a verse is on air, because verse_toggle must still be
    // able to take it down. That state can arise when apply brings in settings without the card on
    // air.
    const RemoteNeeds verses = needing([this]() -> Why {
        if (!state_.verseOnID() && state_.settings().verses.empty())
            return QStringLiteral("Não há versículos: adicione-os na página Igreja.");
        return std::nullopt;
    });
    return {
        {row("countdown_toggle", "Contagem regressiva", "countdown_on"), {}, always([this] { toggleCountdown(); })},
        {row("countdown_add", "Contagem ±s (knob)", ""), {optional("seconds", K::number)},
         [this](const Params &params) {
             addCountdownTime(ControlParams::doubleParam(params, QStringLiteral("seconds"), 60));
             return true;
         },
         needing([this]() -> Why {
             if (!state_.countdownOn())
                 return QStringLiteral("A contagem regressiva não está no ar.");
             return std::nullopt;
         })},
        {row("lyrics_toggle", "Letras", "lyrics_on"), {}, always([this] { toggleLyrics(); })},
        {row("holyrics_toggle", "Holyrics: conectar", "holyrics_ok"), {}, always([this] { toggleHolyrics(); })},
        {row("web_toggle", "Fonte web", "web_on"), {}, always([this] { toggleWeb(); })},
        {row("web_scroll", "Fonte web: rolar ±px (knob)", ""), {optional("px", K::number)},
         [this](const Params &params) {
             webScroll(ControlParams::doubleParam(params, QStringLiteral("px"), 120));
             return true;
         },
         webOn, true},
        {row("web_top", "Fonte web: topo", ""), {}, always([this] { web_.scrollToTop(); }), webOn, true},
        {row("announce_toggle", "Avisos", "announce_on"), {}, always([this] { toggleAnnouncements(); }),
         needing([this] { return announceNeeds(); })},
        // The rotation jumps on the picture; nothing a client reads moves.
        {row("announce_next", "Avisos: próximo", ""), {}, always([this] { nextAnnouncement(); }),
         needing([this] { return nextAnnouncementNeeds(); }), true},
        {row("offering_toggle", "Ofertas", "offering_on"), {}, always([this] { toggleOffering(); })},
        {row("verse_toggle", "Versículo: entra / sai", "verse_on"), {}, always([this] { toggleVerse(); }), verses},
        {row("verse_next", "Versículo: próximo", ""), {}, always([this] { nextVerse(); }),
         needing([this] { return verseStepNeeds(1); })},
        {row("verse_prev", "Versículo: anterior", ""), {}, always([this] { previousVerse(); }),
         needing([this] { return verseStepNeeds(-1); })},
        {row("verse_show", "Versículo n: no ar", "verse_on"), {required("index", K::integer)},
         [this](const Params &params) {
             // Used as a zero-based position in the list as it stands now. Without a value the
             // handler answers false and the air stays as it is.
             const std::optional<size_t> i = ControlParams::listIndex(params, state_.settings().verses.size());
             // The position is turned into the card's id at once: showVerse and its delayed step
             // find the card by id, so a list changed meanwhile can't swap in another card.
             if (i)
                 showVerse(state_.settings().verses[*i].id);
             return i.has_value();
         },
         verses},
        {row("church_clear", "Tirar tudo da igreja", ""), {}, always([this] { clearChurch(); }), {}, true},
    };
}

// Only reads the state. The caller passes the time in, and every key is written on each call, with
// an empty string where there is nothing to tell.
void ChurchController::addLiveState(JsonEntries &d, const QDateTime &now) const
{
    const ChurchSettings &settings = state_.settings();
    const std::optional<QUuid> &verseOn = state_.verseOnID();
    std::optional<QString> verseRef;
    JsonText &verses = d.add("verses");
    verses.beginArray();
    for (size_t i = 0; i < settings.verses.size(); ++i) {
        const Verse &verse = settings.verses[i];
        // An optional without a value equals no id, so with nothing on air every card gets false.
        const bool on = verseOn == verse.id;
        // Stays without a value when the id on air is not in the list: verse_ref is then empty
        // while verse_on is still true.
        if (on && !verseRef)
            verseRef = verse.reference;
        verses.beginObject();
        // Clients count from 1: the card at position 0 goes out as index 1.
        verses.field("index", qint64(i) + 1);
        verses.field("on", on);
        verses.field("ref", verse.reference);
        verses.endObject();
    }
    verses.endArray();
    d.insert("lyrics_on", state_.lyricsOn());
    d.insert("holyrics_on", state_.holyricsRunning());
    d.insert("holyrics_ok", state_.holyricsOK());
    d.insert("web_on", state_.webOn());
    d.insert("verse_on", verseOn.has_value());
    d.insert("verse_ref", verseRef.value_or(QString()));
    d.insert("countdown_on", state_.countdownOn());
    // The countdown's end is kept in seconds since the epoch, so the milliseconds are divided as a
    // double to keep the fraction: 1500 ms becomes 1.5 s, and an end at 91.5 leaves 90 seconds to
    // format.
    const double nowSeconds = double(now.toMSecsSinceEpoch()) / 1000.0;
    d.insert("countdown_left",
             state_.countdownOn() ? ControlParams::minutesSeconds(state_.countdownEnd() - nowSeconds) : QString());
    d.insert("announce_on", state_.announceOn());
    d.insert("offering_on", state_.offeringOn());
}

} // namespace tvx
