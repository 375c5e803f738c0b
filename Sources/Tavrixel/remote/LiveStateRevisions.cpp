#include "remote/LiveStateRevisions.h"

#include <QRandomGenerator>

#include <algorithm>
#include <optional>

namespace tvx {

LiveStateRevisions::Digest LiveStateRevisions::digest(const QByteArray &key, const QByteArray &value)
{
    const auto it = digested_.constFind(key);
    if (it != digested_.constEnd() && it->first.isSharedWith(value))
        return it->second;
    const Digest d{value.size(), qHash(value, size_t(0x7ab1c3e5))};
    digested_.insert(key, {value, d});
    return d;
}

const LiveStateRevisions::Revision *LiveStateRevisions::find(const QByteArray &token) const
{
    for (const Revision &r : revisions_)
        if (r.token == token)
            return &r;
    return nullptr;
}

const LiveStateRevisions::Revision &LiveStateRevisions::record(const JsonEntries::Texts &entries)
{
    QHash<QByteArray, Digest> digests;
    digests.reserve(qsizetype(entries.size()));
    for (const auto &[key, value] : entries)
        digests.insert(key, digest(key, value));
    if (!revisions_.empty() && revisions_.back().entries == digests)
        return revisions_.back();
    if (run_.isEmpty())
        run_ = QByteArray::number(QRandomGenerator::system()->generate64(), 36);
    revisions_.push_back({run_ + '.' + QByteArray::number(next_++), std::move(digests)});
    if (revisions_.size() > kept)
        revisions_.pop_front();
    return revisions_.back();
}

QByteArray LiveStateRevisions::answer(const JsonEntries::Texts &entries, const QByteArray &since,
                                      const JsonEntries::Texts &extra)
{
    const Revision *before = since.isEmpty() ? nullptr : find(since);
    // Copied before recording, which may drop it from a full ring.
    const std::optional<QHash<QByteArray, Digest>> old =
        before ? std::optional(before->entries) : std::nullopt;
    const QByteArray token = record(entries).token;
    JsonEntries::Texts out;
    qsizetype matched = 0;
    for (const auto &[key, value] : entries) {
        const auto it = old ? old->constFind(key) : QHash<QByteArray, Digest>::const_iterator();
        const bool same = old && it != old->constEnd();
        matched += same;
        if (!same || *it != digest(key, value))
            out.emplace_back(key, value);
    }
    const bool whole = !old || matched < old->size();
    if (whole)
        out = entries;
    JsonEntries document;
    for (const auto &[key, value] : out)
        document.add(key).raw(value);
    for (const auto &[key, value] : extra)
        document.add(key).raw(value);
    document.insert("rev", QString::fromLatin1(token));
    if (!whole)
        document.insert("since", QString::fromLatin1(since));
    return document.text();
}

} // namespace tvx
