/*
 * Keeps values in a list ordered by last use, with a hash from key to list position so that
 * lookups need no search. A hit moves its entry to the front and an insertion evicts from the
 * back. List, hash and running cost change together under one lock, and values are returned as
 * copies, so a later eviction cannot pull one from under a caller.
 */
#pragma once

#include "graphics/TypesetLine.h"

#include <QHash>
#include <QImage>
#include <QString>

#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tvx {

// A thread-safe cache by text key that drops its least recently used entries
// once it holds more than `countLimit` entries or more than `costLimit` cost.
template <typename V>
class LruCache final {
public:
    LruCache(qsizetype countLimit, qint64 costLimit) : countLimit_(countLimit), costLimit_(costLimit) {}

    std::optional<V> find(const QString &key)
    {
        std::lock_guard guard(lock_);
        auto it = index_.find(key);
        if (it == index_.end()) {
            ++misses_;
            return std::nullopt;
        }
        // Splicing relinks the node without copying it; its iterator stays valid, so the hash
        // needs no update.
        order_.splice(order_.begin(), order_, it.value());
        return it.value()->value;
    }

    // An entry costing more than the whole limit is not kept.
    void insert(const QString &key, V value, qint64 cost = 1)
    {
        std::lock_guard guard(lock_);
        // The old entry goes first, even when the new value then proves too costly to keep.
        if (auto it = index_.find(key); it != index_.end()) {
            total_ -= it.value()->cost;
            order_.erase(it.value());
            index_.erase(it);
        }
        if (cost > costLimit_)
            return;
        order_.push_front(Entry{key, std::move(value), cost});
        index_.insert(key, order_.begin());
        total_ += cost;
        // With a cost limit of 10 and entries of 5 and 4, the 4 the oldest, adding 3 makes 12;
        // dropping the 4 leaves 8.
        while (qsizetype(order_.size()) > countLimit_ || total_ > costLimit_) {
            total_ -= order_.back().cost;
            // The key is read from the node, so this must come before the node is popped.
            index_.remove(order_.back().key);
            order_.pop_back();
        }
    }

    void remove(const QString &key)
    {
        std::lock_guard guard(lock_);
        if (auto it = index_.find(key); it != index_.end()) {
            total_ -= it.value()->cost;
            order_.erase(it.value());
            index_.erase(it);
        }
    }

    void clear()
    {
        std::lock_guard guard(lock_);
        order_.clear();
        index_.clear();
        total_ = 0;
    }

    qsizetype count() const
    {
        std::lock_guard guard(lock_);
        return qsizetype(order_.size());
    }
    qint64 totalCost() const
    {
        std::lock_guard guard(lock_);
        return total_;
    }
    // Lookups that found nothing, since the cache was made.
    quint64 misses() const
    {
        std::lock_guard guard(lock_);
        return misses_;
    }

private:
    struct Entry {
        QString key;
        V value;
        qint64 cost;
    };
    mutable std::mutex lock_;
    std::list<Entry> order_;  // most recent first
    QHash<QString, typename std::list<Entry>::iterator> index_;
    qint64 total_ = 0;
    // Not reset by clear().
    quint64 misses_ = 0;
    qsizetype countLimit_;
    qint64 costLimit_;
};

using LineCache = LruCache<std::shared_ptr<const TypesetLine>>;
using ImageCache = LruCache<QImage>;

} // namespace tvx
