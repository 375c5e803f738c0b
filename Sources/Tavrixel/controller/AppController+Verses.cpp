// Verse cards: built from a reference, put on air one at a time. A change of
// card fades the old one out first and brings the new one up after it.
#include "controller/AppController.h"

#include "graphics/EditTarget.h"
#include "graphics/GraphicsState.h"


#include <algorithm>

namespace tvx {

namespace {
// A position rather than a pointer, so the callers can step to the neighbouring card.
std::optional<size_t> indexOf(const std::vector<Verse> &verses, const QUuid &id)
{
    const auto it = std::find_if(verses.begin(), verses.end(), [&](const Verse &v) { return v.id == id; });
    if (it == verses.end())
        return std::nullopt;
    return size_t(it - verses.begin());
}
} // namespace

// Returns the message to show on failure, and nothing on success. Splitting verses 4 to 7 of a
// chapter makes four cards, each with its own reference; a single verse, or no split, makes one
// card with the joined text.
std::optional<QString> AppController::addVersesFromBible(const QString &reference, bool split, bool goLive)
{
    if (!bible_)
        return QStringLiteral("A Bíblia ainda não carregou.");
    const std::optional<Bible::Passage> passage = bible_->lookup(reference);
    if (!passage)
        return QStringLiteral("Não encontrei \"") + reference +
               QStringLiteral("\". Ex.: Jo 3:16, Sl 23:1-4, 1 Co 13:4-7");
    std::vector<Verse> added;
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
        card.text = passage->joined(church_.settings().verseNumbers);
        added.push_back(card);
    }
    ChurchSettings s = church_.settings();
    s.verses.insert(s.verses.end(), added.begin(), added.end());
    storeChurch(s);
    // Comes after storing, because showVerse() looks the id up in the stored cards. Of a split
    // passage only the first card goes on air.
    if (goLive)
        showVerse(added.front().id);
    return std::nullopt;
}

// An id that is not in the list leaves the air as it is. Showing the card already on air skips the
// fade out and brings it up again with its present text.
void AppController::showVerse(const QUuid &id)
{
    lowerThirdsController_->applyEditIfEditing({EditTarget::verse});
    if (!indexOf(church_.settings().verses, id))
        return;
    church_.setLastVerseID(id);
    // Goes with the delayed call below, so that hideVerse(), which voids the tickets, can withdraw
    // a card still waiting to come up.
    const Ticket ticket = verseGeneration_.renew();
    const double t = lowerThirds().transition();
    if (church_.verseOnID() && *church_.verseOnID() != id) {
        const double now = mediaNow();
        // With a transition of 0.5 s the old card fades for 0.3 s, and the new text is written
        // only then, so the words never change while the old card is still fading.
        writeOnAir([=](GraphicsState &g) { g.church.verse.go(0, now, 0.6 * t); });
        // Set before the card is visible: putVerseOnAir() reads it when the delay ends, and next
        // and previous already step from the new card.
        church_.setVerseOnID(id);
        scheduler_->after(0.6 * t, this, ticket, [this] { putVerseOnAir(); });
        return;
    }
    church_.setVerseOnID(id);
    putVerseOnAir();
}

// Reads the id and the card when it runs, so a card edited during the delay comes up as edited and
// one removed does not come up.
void AppController::putVerseOnAir()
{
    if (!church_.verseOnID())
        return;
    const auto index = indexOf(church_.settings().verses, *church_.verseOnID());
    if (!index)
        return;
    const Verse card = church_.settings().verses[*index];
    // Twice the transition but at least one second: 0.3 s gives 1 s, 0.8 s gives 1.6 s.
    const double length = std::max(2 * lowerThirds().transition(), 1.0);
    const double now = mediaNow();
    writeOnAir([&](GraphicsState &g) {
        g.church.verseReference = card.reference;
        g.church.verseText = card.text;
        // A new Fade, so the rise does not carry on from the state the old card's fade left.
        g.church.verse = Fade{};
        g.church.verse.go(1, now, length);
    });
}

// The text stays in the graphics state, so the card still has its words while it fades out.
void AppController::hideVerse()
{
    verseGeneration_.voidAll();
    church_.setVerseOnID(std::nullopt);
    const double now = mediaNow();
    const double length = lowerThirds().transition();
    writeOnAir([=](GraphicsState &g) { g.church.verse.go(0, now, length); });
}

// Does nothing with no card on air, and stops at the last card instead of wrapping round.
void AppController::nextVerse()
{
    if (!church_.verseOnID())
        return;
    const auto index = indexOf(church_.settings().verses, *church_.verseOnID());
    if (index && *index + 1 < church_.settings().verses.size())
        showVerse(church_.settings().verses[*index + 1].id);
}

void AppController::previousVerse()
{
    if (!church_.verseOnID())
        return;
    const auto index = indexOf(church_.settings().verses, *church_.verseOnID());
    // Tested before subtracting: the index is unsigned, and 0 - 1 would become a huge position.
    if (index && *index > 0)
        showVerse(church_.settings().verses[*index - 1].id);
}

QUuid AppController::addVerse()
{
    Verse card;
    card.reference = QStringLiteral("Livro 1:1");
    card.text = QStringLiteral("Texto do versículo");
    ChurchSettings s = church_.settings();
    s.verses.push_back(card);
    storeChurch(s);
    return card.id;
}

// A card on air is hidden first, while it is still in the list.
void AppController::removeVerse(const std::optional<QUuid> &id)
{
    if (!id)
        return;
    if (church_.verseOnID() == id)
        hideVerse();
    ChurchSettings s = church_.settings();
    std::erase_if(s.verses, [&](const Verse &v) { return v.id == *id; });
    storeChurch(s);
}

// Keeps only the latest reference and its result, a miss included, so asking repeatedly for the
// same text searches once.
std::optional<Bible::Passage> AppController::cachedLookup(const QString &reference)
{
    if (reference == verseLookupRef_)
        return verseLookupResult_;
    verseLookupRef_ = reference;
    verseLookupResult_ = bible_ ? bible_->lookup(reference) : std::nullopt;
    return verseLookupResult_;
}

} // namespace tvx
