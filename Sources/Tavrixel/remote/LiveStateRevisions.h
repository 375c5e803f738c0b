#pragma once

#include "remote/JsonText.h"

#include <QByteArray>
#include <QHash>

#include <deque>
#include <utility>

namespace tvx {

// The last revisions of the live-state document, so a client that names the
// revision it holds is answered with only the entries changed since: a phone
// polling a show of ten thousand rundown items then reads its few changed
// values, not the whole list, on every poll. A revision is a token unique to
// this run; one whose document is unchanged keeps its token.
class LiveStateRevisions final {
public:
    // Revisions kept; a client further behind gets the whole document.
    static constexpr size_t kept = 32;

    // The answer to a client holding revision `since` (empty: none): the
    // entries changed since then, with "rev" (the revision of `entries`)
    // and "since"; or, when `since` is not kept or an entry of it is gone,
    // the whole document with "rev". Each of `extra` (not part of the
    // revision) is answered, replacing an entry of its key.
    QByteArray answer(const JsonEntries::Texts &entries, const QByteArray &since,
                      const JsonEntries::Texts &extra = {});

private:
    // An entry's value by its length and hash: a change is a new value.
    using Digest = std::pair<qsizetype, size_t>;
    Digest digest(const QByteArray &key, const QByteArray &value);
    struct Revision {
        QByteArray token;
        QHash<QByteArray, Digest> entries;
    };
    const Revision &record(const JsonEntries::Texts &entries);
    const Revision *find(const QByteArray &token) const;

    QByteArray run_;  // tells this run's tokens from an earlier run's
    quint64 next_ = 1;
    std::deque<Revision> revisions_;  // newest last
    // Each key's last value and its digest: a value sharing that one's bytes
    // (a long entry its domain keeps while unchanged) is not hashed again.
    QHash<QByteArray, std::pair<QByteArray, Digest>> digested_;
};

} // namespace tvx
