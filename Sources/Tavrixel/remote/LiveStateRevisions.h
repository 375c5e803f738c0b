#pragma once

#include "remote/JsonText.h"

#include <QByteArray>
#include <QHash>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tvx {

// The last revisions of the live-state document, so a client that names the
// revision it holds is answered with only the entries changed since: a phone
// polling a show of ten thousand rundown items then reads its few changed
// values, not the whole list, on every poll. A revision is a token unique to
// this run; one whose document is unchanged keeps its token. The last
// document recorded is published: any thread may answer from it.
class LiveStateRevisions final {
public:
    // Revisions kept; a client further behind gets the whole document.
    static constexpr size_t kept = 32;

    // The answer to a client holding revision `since` (empty: none): the
    // entries changed since then, with "rev" (the revision of `entries`)
    // and "since"; or, when `since` is not kept or an entry of it is gone,
    // the whole document with "rev". Each of `extra` (not part of the
    // revision) is answered, replacing an entry of its key. Records and
    // publishes `entries`; called on one thread only, the writer's.
    QByteArray answer(const JsonEntries::Texts &entries, const QByteArray &since,
                      const JsonEntries::Texts &extra = {});
    // On the writer's thread: records and publishes `entries`.
    void publish(const JsonEntries::Texts &entries);
    // On any thread: the answer to `since` from the document last published,
    // none when there is none or it is older than `maxAge`.
    std::optional<QByteArray> answerPublished(const QByteArray &since, std::chrono::milliseconds maxAge) const;
    // How long ago the last document was published; max() for never.
    std::chrono::steady_clock::duration publishedAge() const;

private:
    // An entry's value by its length and hash: a change is a new value.
    using Digest = std::pair<qsizetype, size_t>;
    Digest digest(const QByteArray &key, const QByteArray &value);
    struct Revision {
        QByteArray token;
        QHash<QByteArray, Digest> entries;
    };
    struct Published {
        JsonEntries::Texts entries;
        std::shared_ptr<const Revision> revision;
        std::chrono::steady_clock::time_point at;
    };
    std::shared_ptr<const Revision> record(const JsonEntries::Texts &entries);
    std::shared_ptr<const Revision> find(const QByteArray &token) const;
    static QByteArray compose(const Published &now, const Revision *before, const QByteArray &since,
                              const JsonEntries::Texts &extra);

    // The writer's own.
    QByteArray run_;  // tells this run's tokens from an earlier run's
    quint64 next_ = 1;
    // Each key's last value and its digest: a value sharing that one's bytes
    // (a long entry its domain keeps while unchanged) is not hashed again.
    QHash<QByteArray, std::pair<QByteArray, Digest>> digested_;

    // Held only to copy or swap a pointer.
    mutable std::mutex lock_;
    std::deque<std::shared_ptr<const Revision>> revisions_;  // guarded by lock_; newest last
    std::shared_ptr<const Published> published_;             // guarded by lock_
};

} // namespace tvx
