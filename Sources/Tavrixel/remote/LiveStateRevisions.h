#pragma once

#include "remote/JsonText.h"

#include <QByteArray>
#include <QHash>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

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
    using Later = std::function<void(const QByteArray &answer)>;
    class Awaited;
    // On the writer's thread: records and publishes `entries`; the polls
    // that waited for a new document, to be answered from this one.
    Awaited publish(const JsonEntries::Texts &entries);
    // On any thread: the answer to `since` from the document last published,
    // none when there is none or it is older than `maxAge`; `later`, when
    // given, is then called with the answer from the next one published.
    std::optional<QByteArray> answerPublished(const QByteArray &since, std::chrono::milliseconds maxAge,
                                              Later later = {});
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
    struct Waiting {
        std::shared_ptr<const Revision> before;
        QByteArray since;
        Later answer;
    };

public:
    // Polls that waited for a newer document, and the one published for them.
    class Awaited final {
    public:
        bool empty() const { return waiting_.empty(); }
        // Composes and hands over each answer, on any thread: those of one
        // revision share one composition.
        void answer() const;

    private:
        friend class LiveStateRevisions;
        std::shared_ptr<const Published> document_;
        std::vector<Waiting> waiting_;
    };

private:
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
    std::vector<Waiting> waiting_;                           // guarded by lock_: for the next one published
};

} // namespace tvx
