#pragma once

#include "core/Json.h"
#include "core/ShowEnums.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

// A record names each of its fields once, in a table of (JSON key, member,
// rule); the tolerant reader, the writer, equality and hashing below all walk
// that table, so a field cannot be written but forgotten by the reader.
//
//     static constexpr auto fields()
//     {
//         using namespace tvx::fields;
//         return std::tuple{field("name", &Team::name),
//                           field("score", &Team::score, clamped(0, 999))};
//     }
//
// What a member's type means on disk:
// - bool, text, numbers, UUID (upper case), date (seconds since 2001), text list;
// - an enumeration: its stored name from `enumNames<E>()`;
// - a record with its own `fields()` table, or with a static `fromJson`
//   (which may return std::optional to refuse the element as a whole);
// - std::optional<T>: left out when empty, read as T when present;
// - std::vector<T>: a list whose bad elements are dropped alone;
// - QMap<QString, T>: an object whose bad entries are dropped alone.
// A key that is absent or null keeps the member's default. A record whose
// stored form always holds every key says so with
//     static constexpr bool everyKeyStored = true;
// a key missing there was lost, not yet unknown to an older file, so filling
// it in with the default is reported.
namespace tvx::fields {

struct Rule {
    double min = -std::numeric_limits<double>::max();
    double max = std::numeric_limits<double>::max();
    bool clamp = false;      // a number out of range is clamped instead of refused
    bool required = false;   // absent or bad: the whole record is refused
    bool omitEmpty = false;  // an empty text, list or map is not written
};

// A number out of [min, max] falls back to the default.
constexpr Rule range(double min, double max) { return Rule{min, max}; }
// A number out of [min, max] is brought to the nearer end.
constexpr Rule clamped(double min, double max) { return Rule{min, max, true}; }
inline constexpr Rule required{.required = true};
inline constexpr Rule omitEmpty{.omitEmpty = true};

template <typename R, typename T>
struct Field {
    const char *key;
    T R::*member;
    Rule rule;
};

template <typename R, typename T>
constexpr Field<R, T> field(const char *key, T R::*member, Rule rule = {})
{
    return {key, member, rule};
}

template <typename T>
concept HasFieldTable = requires { T::fields(); };

template <typename T>
concept HasFromJson = requires(const QJsonObject &o, json::Issues *issues, const QString &c) {
    T::fromJson(o, issues, c);
};

template <typename T>
concept Enumeration = std::is_enum_v<T>;

template <typename T>
concept EveryKeyStored = requires { requires T::everyKeyStored; };

template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T> struct IsVector : std::false_type {};
template <typename T> struct IsVector<std::vector<T>> : std::true_type {};
template <typename T> struct IsMap : std::false_type {};
template <typename T> struct IsMap<QMap<QString, T>> : std::true_type {};

// Where a value sits, for the reasons left in `issues`.
struct Place {
    QString where;
    json::Issues *issues = nullptr;
    void note(const QString &reason) const
    {
        if (issues)
            issues->add(reason);
    }
    Place at(const QString &key) const { return {where + "." + key, issues}; }
    Place index(qsizetype i) const { return {where + "[" + QString::number(i) + "]", issues}; }
};

// Plain values: each returns an empty text on success or the reason it failed.
// `clamped`, when given, says how a value out of a clamping rule's range was changed.
QString decodeNumber(const QJsonValue &v, double &out, const Rule &rule, QString *clamped = nullptr);
QString decodeInteger(const QJsonValue &v, qint64 &out, const Rule &rule, double min, double max,
                      QString *clamped = nullptr);
QString decode(const QJsonValue &v, double &out, const Rule &rule, const Place &);
QString decode(const QJsonValue &v, int &out, const Rule &rule, const Place &);
QString decode(const QJsonValue &v, qint64 &out, const Rule &rule, const Place &);
QString decode(const QJsonValue &v, bool &out, const Rule &, const Place &);
QString decode(const QJsonValue &v, QString &out, const Rule &, const Place &);
QString decode(const QJsonValue &v, QUuid &out, const Rule &, const Place &);
QString decode(const QJsonValue &v, QDateTime &out, const Rule &, const Place &);
QString decode(const QJsonValue &v, QStringList &out, const Rule &, const Place &);

QJsonValue encode(double v);
QJsonValue encode(int v);
QJsonValue encode(qint64 v);
QJsonValue encode(bool v);
QJsonValue encode(const QString &v);
QJsonValue encode(const QUuid &v);
QJsonValue encode(const QDateTime &v);
QJsonValue encode(const QStringList &v);

template <typename R> bool read(R &record, const QJsonObject &object, const Place &place);
template <HasFieldTable R> QJsonObject write(const R &record);

template <Enumeration E>
QString decode(const QJsonValue &v, E &out, const Rule &, const Place &)
{
    if (!v.isString())
        return QStringLiteral("não é um texto");
    if (const auto value = enumFromStoredValue<E>(v.toString())) {
        out = *value;
        return {};
    }
    return QStringLiteral("valor desconhecido \"%1\"").arg(v.toString());
}

template <Enumeration E>
QJsonValue encode(E v)
{
    return storedValue(v);
}

// A nested record; its own fields fall back one by one inside it.
template <typename T>
    requires(HasFieldTable<T> || HasFromJson<T>)
QString decode(const QJsonValue &v, T &out, const Rule &, const Place &place)
{
    if (!v.isObject())
        return QStringLiteral("não é um objeto");
    if constexpr (HasFromJson<T>) {
        auto value = T::fromJson(v.toObject(), place.issues, place.where);
        if constexpr (IsOptional<decltype(value)>::value) {
            if (!value)
                return QStringLiteral("registro inválido");
            out = std::move(*value);
        } else {
            out = std::move(value);
        }
        return {};
    } else {
        T value;
        if (!read(value, v.toObject(), place))
            return QStringLiteral("registro incompleto");
        out = std::move(value);
        return {};
    }
}

template <typename T>
    requires HasFieldTable<T>
QJsonValue encode(const T &v)
{
    return write(v);
}

template <typename T>
    requires(!HasFieldTable<T> && requires(const T &t) { t.toJson(); })
QJsonValue encode(const T &v)
{
    return v.toJson();
}

template <typename T>
QString decode(const QJsonValue &v, std::optional<T> &out, const Rule &rule, const Place &place)
{
    T value = out.value_or(T{});
    QString why = decode(v, value, rule, place);
    if (why.isEmpty())
        out = std::move(value);
    return why;
}

template <typename T>
QJsonValue encode(const std::optional<T> &v)
{
    return v ? encode(*v) : QJsonValue();
}

// A list keeps its good elements; each bad one is dropped and reported alone.
template <typename T>
QString decode(const QJsonValue &v, std::vector<T> &out, const Rule &rule, const Place &place)
{
    if (!v.isArray())
        return QStringLiteral("não é uma lista");
    const QJsonArray array = v.toArray();
    std::vector<T> result;
    result.reserve(size_t(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i) {
        const Place at = place.index(i);
        T element{};
        const QString why = decode(array.at(i), element, Rule{rule.min, rule.max, rule.clamp}, at);
        if (why.isEmpty())
            result.push_back(std::move(element));
        else
            at.note(at.where + QStringLiteral(": elemento descartado (%1)").arg(why));
    }
    out = std::move(result);
    return {};
}

template <typename T>
QJsonValue encode(const std::vector<T> &v)
{
    QJsonArray array;
    for (const T &element : v)
        array.append(encode(element));
    return array;
}

template <typename T>
QString decode(const QJsonValue &v, QMap<QString, T> &out, const Rule &rule, const Place &place)
{
    if (!v.isObject())
        return QStringLiteral("não é um objeto");
    const QJsonObject object = v.toObject();
    QMap<QString, T> result;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const Place at = place.at(it.key());
        T element{};
        const QString why = decode(it.value(), element, Rule{rule.min, rule.max, rule.clamp}, at);
        if (why.isEmpty())
            result.insert(it.key(), std::move(element));
        else
            at.note(at.where + QStringLiteral(": entrada descartada (%1)").arg(why));
    }
    out = std::move(result);
    return {};
}

template <typename T>
QJsonValue encode(const QMap<QString, T> &v)
{
    QJsonObject object;
    for (auto it = v.begin(); it != v.end(); ++it)
        object.insert(it.key(), encode(it.value()));
    return object;
}

template <typename T>
bool isEmpty(const T &v)
{
    if constexpr (IsOptional<T>::value)
        return !v.has_value();
    else if constexpr (requires { v.isEmpty(); })  // Qt's texts and containers
        return v.isEmpty();
    else if constexpr (requires { v.empty(); })
        return v.empty();
    else
        return false;
}

// Reads every field found in `object` into `record`, which holds the defaults.
// Returns false when a required field is absent or bad.
template <typename R>
bool read(R &record, const QJsonObject &object, const Place &place)
{
    bool accepted = true;
    QStringList filled;
    std::apply(
        [&](const auto &...f) {
            auto one = [&](const auto &f) {
                const QJsonValue v = object.value(QLatin1StringView(f.key));
                if (v.isUndefined() || v.isNull()) {
                    if (f.rule.required) {
                        place.note(place.where + QStringLiteral(": falta \"%1\"").arg(f.key));
                        accepted = false;
                    } else if constexpr (EveryKeyStored<R>) {
                        filled << QStringLiteral("\"%1\"").arg(f.key);
                    }
                    return;
                }
                auto value = record.*(f.member);
                const QString why = decode(v, value, f.rule, place.at(QLatin1StringView(f.key)));
                if (why.isEmpty()) {
                    record.*(f.member) = std::move(value);
                } else if (f.rule.required) {
                    place.note(place.where + "." + f.key + ": " + why);
                    accepted = false;
                } else {
                    place.note(place.where + "." + f.key + ": " + why +
                               QStringLiteral("; mantido o valor padrão"));
                }
            };
            (one(f), ...);
        },
        R::fields());
    if (!filled.isEmpty())
        place.note(place.where + (filled.size() == 1 ? QStringLiteral(": faltava %1; usado o valor padrão")
                                                     : QStringLiteral(": faltavam %1; usados os valores padrão"))
                                     .arg(filled.join(QStringLiteral(", "))));
    return accepted;
}

template <HasFieldTable R>
QJsonObject write(const R &record)
{
    QJsonObject object;
    std::apply(
        [&](const auto &...f) {
            auto one = [&](const auto &f) {
                const auto &value = record.*(f.member);
                if (f.rule.omitEmpty && isEmpty(value))
                    return;
                if constexpr (IsOptional<std::decay_t<decltype(value)>>::value)
                    if (!value)
                        return;
                object.insert(QLatin1StringView(f.key), encode(value));
            };
            (one(f), ...);
        },
        R::fields());
    return object;
}

template <HasFieldTable R>
bool equal(const R &a, const R &b)
{
    return std::apply([&](const auto &...f) { return ((a.*(f.member) == b.*(f.member)) && ...); },
                      R::fields());
}

template <typename T>
size_t hashValue(const T &v, size_t seed) noexcept;

template <HasFieldTable R>
size_t hash(const R &record, size_t seed = 0) noexcept
{
    std::apply([&](const auto &...f) { ((seed = hashValue(record.*(f.member), seed)), ...); },
               R::fields());
    return seed;
}

template <typename T>
size_t hashValue(const T &v, size_t seed) noexcept
{
    if constexpr (HasFieldTable<T>) {
        return hash(v, seed);
    } else if constexpr (IsOptional<T>::value) {
        return v ? hashValue(*v, qHashMulti(seed, true)) : qHashMulti(seed, false);
    } else if constexpr (IsVector<T>::value) {
        seed = qHashMulti(seed, v.size());
        for (const auto &element : v) {
            if constexpr (std::is_same_v<T, std::vector<bool>>)
                seed = qHashMulti(seed, bool(element));
            else
                seed = hashValue(element, seed);
        }
        return seed;
    } else if constexpr (IsMap<T>::value) {
        for (auto it = v.begin(); it != v.end(); ++it)
            seed = hashValue(it.value(), qHashMulti(seed, it.key()));
        return seed;
    } else if constexpr (std::is_enum_v<T>) {
        return qHashMulti(seed, std::underlying_type_t<T>(v));
    } else {
        return qHashMulti(seed, v);
    }
}

} // namespace tvx::fields
