// Verse cards: built from a reference, put on air one at a time. A change of
// card fades the old one out first and brings the new one up after it.
#include "controller/AppController.h"

#include "graphics/EditTarget.h"
#include "graphics/GraphicsState.h"


#include <algorithm>

namespace tvx {

namespace {
std::optional<size_t> indexOf(const std::vector<Verse> &verses, const QUuid &id)
{
    const auto it = std::find_if(verses.begin(), verses.end(), [&](const Verse &v) { return v.id == id; });
    if (it == verses.end())
        return std::nullopt;
    return size_t(it - verses.begin());
}
} // namespace

std::optional<QString> AppController::addVersesFromBible(const QString &reference, bool split, bool goLive)
{
    if (!bible)
        return QStringLiteral("A Bíblia ainda não carregou.");
    const std::optional<Bible::Passage> passage = bible->lookup(reference);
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
        card.text = passage->joined(church_.verseNumbers);
        added.push_back(card);
    }
    ChurchSettings s = church_;
    s.verses.insert(s.verses.end(), added.begin(), added.end());
    storeChurch(s);
    if (goLive)
        showVerse(added.front().id);
    return std::nullopt;
}

void AppController::showVerse(const QUuid &id)
{
    applyEditIfEditing({EditTarget::verse});
    if (!indexOf(church_.verses, id))
        return;
    setLastVerseID(id);
    const Ticket ticket = verseGeneration.renew();
    const double t = transition_;
    if (verseOnID_ && *verseOnID_ != id) {
        const double now = mediaNow();
        writeOnAir([=](GraphicsState &g) { g.church.verse.go(0, now, 0.6 * t); });
        setVerseOnID(id);
        scheduler_->after(0.6 * t, this, ticket, [this] { putVerseOnAir(); });
        return;
    }
    setVerseOnID(id);
    putVerseOnAir();
}

void AppController::putVerseOnAir()
{
    if (!verseOnID_)
        return;
    const auto index = indexOf(church_.verses, *verseOnID_);
    if (!index)
        return;
    const Verse card = church_.verses[*index];
    const double length = std::max(2 * transition_, 1.0);
    const double now = mediaNow();
    writeOnAir([&](GraphicsState &g) {
        g.church.verseReference = card.reference;
        g.church.verseText = card.text;
        g.church.verse = Fade{};
        g.church.verse.go(1, now, length);
    });
}

void AppController::hideVerse()
{
    verseGeneration.voidAll();
    setVerseOnID(std::nullopt);
    const double now = mediaNow();
    const double length = transition_;
    writeOnAir([=](GraphicsState &g) { g.church.verse.go(0, now, length); });
}

void AppController::nextVerse()
{
    if (!verseOnID_)
        return;
    const auto index = indexOf(church_.verses, *verseOnID_);
    if (index && *index + 1 < church_.verses.size())
        showVerse(church_.verses[*index + 1].id);
}

void AppController::previousVerse()
{
    if (!verseOnID_)
        return;
    const auto index = indexOf(church_.verses, *verseOnID_);
    if (index && *index > 0)
        showVerse(church_.verses[*index - 1].id);
}

QUuid AppController::addVerse()
{
    Verse card;
    card.reference = QStringLiteral("Livro 1:1");
    card.text = QStringLiteral("Texto do versículo");
    ChurchSettings s = church_;
    s.verses.push_back(card);
    storeChurch(s);
    return card.id;
}

void AppController::removeVerse(const std::optional<QUuid> &id)
{
    if (!id)
        return;
    if (verseOnID_ == id)
        hideVerse();
    ChurchSettings s = church_;
    std::erase_if(s.verses, [&](const Verse &v) { return v.id == *id; });
    storeChurch(s);
}

std::optional<Bible::Passage> AppController::cachedLookup(const QString &reference)
{
    if (reference == verseLookupRef)
        return verseLookupResult;
    verseLookupRef = reference;
    verseLookupResult = bible ? bible->lookup(reference) : std::nullopt;
    return verseLookupResult;
}

} // namespace tvx
