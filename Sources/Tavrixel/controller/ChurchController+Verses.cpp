// Verse cards: built from a reference, put on air one at a time. A change of
// card fades the old one out first and brings the new one up after it.
#include "controller/ChurchController.h"

#include "church/ChurchGraphics.h"
#include "core/Scheduler.h"
#include "graphics/renderer/EditTarget.h"
#include "graphics/renderer/GraphicsState.h"

#include <algorithm>

namespace tvx {

namespace {
// Gives the position of the first card with this id, or none. Callers must handle none, since the
// id on air can outlive its card in the list.
std::optional<size_t> indexOf(const std::vector<Verse> &verses, const QUuid &id)
{
    const auto it = std::find_if(verses.begin(), verses.end(), [&](const Verse &v) { return v.id == id; });
    if (it == verses.end())
        return std::nullopt;
    return size_t(it - verses.begin());
}
} // namespace

// Both failures return before the settings are touched, so a message means that no card was added.
std::optional<QString> ChurchController::addVersesFromBible(const QString &reference, bool split, bool goLive)
{
    // Holds the writes of storeChurch and showVerse together until the method returns.
    const Batch batch(writes_);
    if (!bible_)
        return QStringLiteral("A Bíblia ainda não carregou.");
    const std::optional<Bible::Passage> passage = bible_->lookup(reference);
    if (!passage)
        return QStringLiteral("Não encontrei \"") + reference +
               QStringLiteral("\". Ex.: Jo 3:16, Sl 23:1-4, 1 Co 13:4-7");
    std::vector<Verse> added;
    // A single verse takes the other branch even when split is asked for. Split, a passage of
    // verses 1 to 4 gives four cards, each with its own number in the reference; unsplit, it gives
    // one card with the joined text.
    if (split && passage->verses.size() >= 2) {
        for (const Bible::PassageVerse &v : passage->verses) {
            Verse card;
            card.reference = passage->book + u' ' + QString::number(passage->chapter) + u':' +
                             QString::number(v.number);
            card.text = v.text;
            added.push_back(card);
        }
    } else {
        Verse card;
        card.reference = passage->reference;
        card.text = passage->joined(state_.settings().verseNumbers);
        added.push_back(card);
    }
    ChurchSettings s = state_.settings();
    s.verses.insert(s.verses.end(), added.begin(), added.end());
    storeChurch(s);
    // Must follow the store: showVerse looks the id up in the stored settings and does nothing
    // when it is absent. The list added is never empty here, as either branch puts in at least one
    // card; a split passage goes on air with its first.
    if (goLive)
        showVerse(added.front().id);
    return std::nullopt;
}

// With another card on air this takes two steps: the old one fades out, then putVerseOnAir brings
// up the new one. With none, or with the same card again, it comes up at once.
void ChurchController::showVerse(const QUuid &id)
{
    applyEditIfEditing({EditTarget::verse});
    if (!indexOf(state_.settings().verses, id))
        return;
    // Outlives hideVerse and clearChurch, so toggleVerse can bring the same card back.
    state_.setLastVerseID(id);
    // Replaces the ticket of a change still waiting, so that of several quick steps only the last
    // card comes up.
    const Ticket ticket = verseGeneration_.renew();
    const double t = transition();
    if (state_.verseOnID() && *state_.verseOnID() != id) {
        const double now = mediaNow();
        // Only the fade is written here. The new text waits for the delayed step, or it would show
        // in the card that is fading out. With a transition of 1 s the old card takes 0.6 s to
        // leave, then the new one 2 s to arrive.
        writes_.write([=](GraphicsState &g) { g.edit<ChurchGraphics>().verse.go(0, now, 0.6 * t); });
        // Set before the fade ends, so a further nextVerse already counts from the new card.
        state_.setVerseOnID(id);
        services_.scheduler->after(0.6 * t, this, ticket, [this] { putVerseOnAir(); });
        return;
    }
    state_.setVerseOnID(id);
    putVerseOnAir();
}

// Reads the id and the card afresh, because it may run after a delay in which the card was edited
// or removed. It does nothing when either is gone.
void ChurchController::putVerseOnAir()
{
    if (!state_.verseOnID())
        return;
    const auto index = indexOf(state_.settings().verses, *state_.verseOnID());
    if (!index)
        return;
    const Verse card = state_.settings().verses[*index];
    // Twice the transition, but at least one second: 0.3 gives 1 s, 0.8 gives 1.6 s.
    const double length = std::max(2 * transition(), 1.0);
    const double now = mediaNow();
    writes_.write([=](GraphicsState &g) {
        g.edit<ChurchGraphics>().verseReference = card.reference;
        g.edit<ChurchGraphics>().verseText = card.text;
        // A new Fade drops whatever the previous card's fade had reached, so the rise doesn't
        // carry on from it.
        g.edit<ChurchGraphics>().verse = Fade{};
        g.edit<ChurchGraphics>().verse.go(1, now, length);
    });
}

void ChurchController::hideVerse()
{
    // Drops a card still waiting for the old one to fade out. The last shown id is left alone for
    // toggleVerse.
    verseGeneration_.voidAll();
    state_.setVerseOnID(std::nullopt);
    const double now = mediaNow();
    const double length = transition();
    writes_.write([=](GraphicsState &g) { g.edit<ChurchGraphics>().verse.go(0, now, length); });
}

void ChurchController::nextVerse()
{
    if (!state_.verseOnID())
        return;
    const auto index = indexOf(state_.settings().verses, *state_.verseOnID());
    // Stops at the last card instead of wrapping round.
    if (index && *index + 1 < state_.settings().verses.size())
        showVerse(state_.settings().verses[*index + 1].id);
}

void ChurchController::previousVerse()
{
    if (!state_.verseOnID())
        return;
    const auto index = indexOf(state_.settings().verses, *state_.verseOnID());
    // The test comes before the subtraction: the index is unsigned, and 0 - 1 would become a huge
    // position.
    if (index && *index > 0)
        showVerse(state_.settings().verses[*index - 1].id);
}

// Mirrors the tests of nextVerse and previousVerse, which ignore an impossible step silently, so
// keep them alike. Only the sign of the step counts. With three cards and the last on air, index
// 2, a step of 1 finds 3 >= 3 and answers with the message.
std::optional<QString> ChurchController::verseStepNeeds(int step) const
{
    if (!state_.verseOnID())
        return QStringLiteral("Nenhum versículo no ar.");
    const auto index = indexOf(state_.settings().verses, *state_.verseOnID());
    if (index && step > 0 && *index + 1 >= state_.settings().verses.size())
        return QStringLiteral("O versículo no ar já é o último da lista.");
    if (index && step < 0 && *index == 0)
        return QStringLiteral("O versículo no ar já é o primeiro da lista.");
    return std::nullopt;
}

// Adds a placeholder card at the end of the list without showing it. The returned id lets the
// caller find the new card.
QUuid ChurchController::addVerse()
{
    Verse card;
    card.reference = QStringLiteral("Livro 1:1");
    card.text = QStringLiteral("Texto do versículo");
    ChurchSettings s = state_.settings();
    s.verses.push_back(card);
    storeChurch(s);
    return card.id;
}

void ChurchController::removeVerse(const std::optional<QUuid> &id)
{
    if (!id)
        return;
    const Batch batch(writes_);
    // Hidden before the card leaves the settings. The push that follows then finds no verse on air
    // and leaves the old text in the picture, so the card fades out with its words.
    if (state_.verseOnID() == id)
        hideVerse();
    ChurchSettings s = state_.settings();
    std::erase_if(s.verses, [&](const Verse &v) { return v.id == *id; });
    storeChurch(s);
}

// Remembers one reference, the last asked for, so repeated calls with the same text cost no
// search. A reference that was not found is remembered too.
std::optional<Bible::Passage> ChurchController::cachedLookup(const QString &reference)
{
    if (reference == verseLookupRef_)
        return verseLookupResult_;
    verseLookupRef_ = reference;
    verseLookupResult_ = bible_ ? bible_->lookup(reference) : std::nullopt;
    return verseLookupResult_;
}

} // namespace tvx
