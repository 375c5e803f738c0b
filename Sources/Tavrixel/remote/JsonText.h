#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <utility>
#include <vector>

namespace tvx {

// Compact JSON written straight into bytes, numbers and text in the forms
// QJsonDocument gives them, for documents answered many times a second where
// building a QJsonObject first costs more than the answer itself. Keys stand
// in the order they are written: callers write them sorted. A text longer
// than a phone's page can show is cut with "…" at `TextRoom::shown`.
class JsonText final {
public:
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    void key(const char *name);
    void value(bool v);
    void value(int v) { value(qint64(v)); }
    void value(qint64 v);
    void value(double v);
    void value(const QString &v);
    void value(const QJsonValue &v);
    // A value already written as JSON.
    void raw(const QByteArray &json)
    {
        item();
        out_ += json;
    }
    template <typename T>
    void field(const char *name, const T &v)
    {
        key(name);
        value(v);
    }
    QByteArray take() { return std::move(out_); }

private:
    void item()
    {
        if (!first_)
            out_ += ',';
        first_ = false;
    }
    void open(char bracket)
    {
        item();
        out_ += bracket;
        first_ = true;
    }
    void close(char bracket)
    {
        out_ += bracket;
        first_ = false;
    }

    QByteArray out_;
    bool first_ = true;  // nothing written yet at this level, or a key just written
};

// The entries of one object in any order, written with their keys sorted;
// a later entry replaces an earlier one of the same key.
class JsonEntries final {
public:
    JsonEntries() { entries_.reserve(128); }
    template <typename T>
    void insert(QByteArray key, const T &v)
    {
        add(std::move(key)).value(v);
    }
    // The writer of a new entry's value, valid until the next entry is added.
    JsonText &add(QByteArray key);
    QByteArray text() { return object(sorted()); }

    // (key, value's JSON) pairs, keys sorted and each once.
    using Texts = std::vector<std::pair<QByteArray, QByteArray>>;
    // The entries written so far, as texts; the writers are emptied.
    Texts sorted();
    // The object of those entries.
    static QByteArray object(const Texts &entries);

private:
    std::vector<std::pair<QByteArray, JsonText>> entries_;
};

} // namespace tvx
