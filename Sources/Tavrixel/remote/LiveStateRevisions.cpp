/*
 * Turns each document into a revision of per-key digests and answers a client with the entries
 * whose digests differ from the revision it names. The writer's thread records and publishes;
 * other threads read the published document, or leave a callback that the next publish() hands
 * back in an Awaited. Revisions and documents are immutable behind shared pointers, so lock_ is
 * held briefly and answers are composed outside it.
 */
#include "remote/LiveStateRevisions.h"

#include <QRandomGenerator>

#include <algorithm>

namespace tvx {

LiveStateRevisions::Digest LiveStateRevisions::digest(const QByteArray &key, const QByteArray &value)
{
    const auto it = digested_.constFind(key);
    // Compares buffers, not bytes. The cache holds its own reference to the value, so that buffer
    // cannot be freed and reused for other content while it is remembered. An equal value in a new
    // buffer is just hashed again, to the same digest.
    if (it != digested_.constEnd() && it->first.isSharedWith(value))
        return it->second;
    const Digest d{value.size(), qHash(value, size_t(0x7ab1c3e5))};
    digested_.insert(key, {value, d});
    return d;
}

std::shared_ptr<const LiveStateRevisions::Revision> LiveStateRevisions::find(const QByteArray &token) const
{
    // An empty token means the client holds nothing yet.
    if (token.isEmpty())
        return nullptr;
    std::lock_guard guard(lock_);
    for (const auto &r : revisions_)
        if (r->token == token)
            return r;
    return nullptr;
}

std::shared_ptr<const LiveStateRevisions::Revision> LiveStateRevisions::record(const JsonEntries::Texts &entries)
{
    QHash<QByteArray, Digest> digests;
    digests.reserve(qsizetype(entries.size()));
    for (const auto &[key, value] : entries)
        digests.insert(key, digest(key, value));
    std::shared_ptr<const Revision> last;
    {
        std::lock_guard guard(lock_);
        last = revisions_.empty() ? nullptr : revisions_.back();
    }
    // Only the newest revision is compared: a document going from A to B and back to A gets three
    // tokens, not two.
    if (last && last->entries == digests)
        return last;
    if (run_.isEmpty())
        run_ = QByteArray::number(QRandomGenerator::system()->generate64(), 36);
    // The counter moves only when the document differs, so tokens run as run_ with .1, then .2,
    // and so on.
    auto made = std::make_shared<const Revision>(Revision{run_ + '.' + QByteArray::number(next_++), std::move(digests)});
    std::lock_guard guard(lock_);
    revisions_.push_back(made);
    if (revisions_.size() > kept)
        revisions_.pop_front();
    return made;
}

LiveStateRevisions::Awaited LiveStateRevisions::publish(const JsonEntries::Texts &entries)
{
    // record() takes lock_ itself and the mutex is not recursive, so this must finish before the
    // guard below.
    auto published = std::make_shared<const Published>(Published{entries, record(entries), std::chrono::steady_clock::now()});
    Awaited awaited;
    awaited.document_ = published;
    // In one turn of the lock: a poll either reads this document or waits for it.
    std::lock_guard guard(lock_);
    // The previous document lands in the local, which was declared before the guard and so is
    // released after the lock is.
    published_.swap(published);
    awaited.waiting_.swap(waiting_);
    return awaited;
}

// Runs without lock_ on what this object holds, so a callback may poll again and a document
// published meanwhile does not alter these answers.
void LiveStateRevisions::Awaited::answer() const
{
    QHash<QByteArray, QByteArray> composed;
    for (const Waiting &w : waiting_) {
        auto it = composed.constFind(w.since);
        if (it == composed.constEnd())
            it = composed.insert(w.since, compose(*document_, w.before.get(), w.since, {}));
        w.answer(*it);
    }
}

QByteArray LiveStateRevisions::answer(const JsonEntries::Texts &entries, const QByteArray &since,
                                      const JsonEntries::Texts &extra)
{
    // Found before recording, which may drop it from a full ring.
    const std::shared_ptr<const Revision> before = find(since);
    // The polls waiting stay for the document they asked for.
    std::shared_ptr<const Published> now =
        std::make_shared<const Published>(Published{entries, record(entries), std::chrono::steady_clock::now()});
    {
        std::lock_guard guard(lock_);
        published_ = now;
    }
    // The extra entries go into this answer alone; the published document other polls read lacks
    // them.
    return compose(*now, before.get(), since, extra);
}

std::optional<QByteArray> LiveStateRevisions::answerPublished(const QByteArray &since,
                                                              std::chrono::milliseconds maxAge, Later later)
{
    // Holding the revision itself lets a waiting poll still get a short answer after the ring has
    // dropped it.
    std::shared_ptr<const Revision> before = find(since);
    std::shared_ptr<const Published> now;
    {
        std::lock_guard guard(lock_);
        if (published_ && std::chrono::steady_clock::now() - published_->at <= maxAge)
            now = published_;
        else if (later)
            waiting_.push_back(Waiting{std::move(before), since, std::move(later)});
    }
    // The old revision is moved away only when the poll is queued, and then this returns, so the
    // compose below still has it.
    if (!now)
        return std::nullopt;
    return compose(*now, before.get(), since, {});
}

std::chrono::steady_clock::duration LiveStateRevisions::publishedAge() const
{
    std::lock_guard guard(lock_);
    return published_ ? std::chrono::steady_clock::now() - published_->at : std::chrono::steady_clock::duration::max();
}

QByteArray LiveStateRevisions::compose(const Published &now, const Revision *before, const QByteArray &since,
                                       const JsonEntries::Texts &extra)
{
    JsonEntries::Texts out;
    qsizetype matched = 0;
    for (const auto &[key, value] : now.entries) {
        const auto it = before ? before->entries.constFind(key) : QHash<QByteArray, Digest>::const_iterator();
        const bool same = before && it != before->entries.constEnd();
        matched += same;
        if (!same || *it != now.revision->entries.value(key))
            out.emplace_back(key, value);
    }
    // A partial answer cannot say that a key is gone. With a, b, c before and a, b, d now, matched
    // is 2 of 3 and the whole document is sent; with a, b before and a, b, c now, it is 2 of 2 and
    // c is enough.
    const bool whole = !before || matched < before->entries.size();
    if (whole)
        out = now.entries;
    JsonEntries document;
    for (const auto &[key, value] : out)
        document.add(key).raw(value);
    // Order matters, as a later entry replaces an earlier one: extras override the document, and
    // "rev" and "since" override both.
    for (const auto &[key, value] : extra)
        document.add(key).raw(value);
    document.insert("rev", QString::fromLatin1(now.revision->token));
    if (!whole)
        document.insert("since", QString::fromLatin1(since));
    return document.text();
}

} // namespace tvx
