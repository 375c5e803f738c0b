#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

// Tolerant JSON reading shared by every record: a reader starts from the
// record's defaults and takes each key only when it is present and valid. A
// bad value falls back to its own default and leaves a reason behind; a bad
// list element is dropped alone. Nothing else of a record is lost.
namespace tvx::json {

// Reasons collected while reading, in Portuguese, for the operator or a log;
// each starts with its unit ("estado.match.events[1]: …"). One line per
// unit: a reason about a unit already named, or about a part of it, joins
// that unit's line, and a unit named after its parts takes their lines in.
struct Issues {
    QStringList reasons;
    void add(const QString &reason);
    bool empty() const { return reasons.isEmpty(); }
};

// A number as the operator reads it: Brazilian separators ("86.400",
// "0,5"), no exponent below a quadrillion, "9,22 × 10¹⁸" from there on.
QString displayNumber(double value);

// UUIDs are written in upper case, as the original files have them.
QString uuidString(const QUuid &id);
// A UUID in the form the files hold: 36 characters, hex digits of either case
// in groups of 8-4-4-4-12 joined by hyphens. No braces, no other form.
std::optional<QUuid> uuidFromString(const QString &text);
// Dates are seconds since 2001-01-01 00:00:00 UTC.
double dateToJson(const QDateTime &date);
QDateTime dateFromJson(double seconds);

class Reader {
public:
    Reader(const QJsonObject &object, QString context, Issues *issues)
        : object_(object), context_(std::move(context)), issues_(issues) {}

    const QJsonObject &object() const { return object_; }
    // Present and not null.
    bool has(const QString &key) const;

    // Each read leaves `out` unchanged when the key is absent, null or bad.
    bool read(const QString &key, double &out,
              double min = -std::numeric_limits<double>::max(),
              double max = std::numeric_limits<double>::max());
    bool read(const QString &key, int &out, int min = std::numeric_limits<int>::min(),
              int max = std::numeric_limits<int>::max());
    bool read(const QString &key, qint64 &out);
    bool read(const QString &key, bool &out);
    bool read(const QString &key, QString &out);
    bool read(const QString &key, QUuid &out);
    bool read(const QString &key, std::optional<QUuid> &out);
    bool read(const QString &key, std::optional<QString> &out);
    bool read(const QString &key, std::optional<double> &out);
    bool read(const QString &key, QDateTime &out);
    bool read(const QString &key, std::optional<QDateTime> &out);
    bool read(const QString &key, QStringList &out);

    // A nested object read by `fromJson(value, issues, context)`; kept when bad.
    template <typename T>
    bool readObject(const QString &key, T &out)
    {
        if (!has(key))
            return false;
        const QJsonValue v = object_.value(key);
        if (!v.isObject())
            return fail(key, QStringLiteral("não é um objeto"));
        out = T::fromJson(v.toObject(), issues_, context_ + "." + key);
        return true;
    }

    template <typename T>
    bool readObject(const QString &key, std::optional<T> &out)
    {
        if (!has(key))
            return false;
        T value = out.value_or(T{});
        if (!readObject(key, value))
            return false;
        out = value;
        return true;
    }

    // A list of records; an element that is not an object is dropped alone.
    // `T::fromJson` returns std::optional<T> when the element can be refused
    // as a whole (missing required keys), or T otherwise.
    template <typename T>
    bool readList(const QString &key, std::vector<T> &out)
    {
        if (!has(key))
            return false;
        const QJsonValue v = object_.value(key);
        if (!v.isArray())
            return fail(key, QStringLiteral("não é uma lista"));
        std::vector<T> result;
        const QJsonArray array = v.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString where = context_ + "." + key + "[" + QString::number(i) + "]";
            if (!array.at(i).isObject()) {
                note(where + QStringLiteral(": elemento descartado (não é um objeto)"));
                continue;
            }
            auto element = T::fromJson(array.at(i).toObject(), issues_, where);
            if constexpr (requires { element.has_value(); *element; }) {
                if (element)
                    result.push_back(std::move(*element));
                else
                    note(where + QStringLiteral(": elemento descartado"));
            } else {
                result.push_back(std::move(element));
            }
        }
        out = std::move(result);
        return true;
    }

    // An enumeration stored as its case name; `names` lists (value, name) pairs.
    template <typename E>
    bool readEnum(const QString &key, E &out, const std::vector<std::pair<E, const char *>> &names)
    {
        QString text;
        if (!has(key))
            return false;
        if (!object_.value(key).isString())
            return fail(key, QStringLiteral("não é um texto"));
        text = object_.value(key).toString();
        for (const auto &[value, name] : names) {
            if (text == QLatin1String(name)) {
                out = value;
                return true;
            }
        }
        return fail(key, QStringLiteral("valor desconhecido \"%1\"").arg(text));
    }

    bool fail(const QString &key, const QString &why);
    void note(const QString &reason);

private:
    QJsonObject object_;
    QString context_;
    Issues *issues_;
};

template <typename E>
QString enumName(E value, const std::vector<std::pair<E, const char *>> &names)
{
    for (const auto &[v, name] : names)
        if (v == value)
            return QLatin1String(name);
    return QLatin1String(names.front().second);
}

// Writes a list of records through their `toJson()`.
template <typename T>
QJsonArray toArray(const std::vector<T> &items)
{
    QJsonArray array;
    for (const T &item : items)
        array.append(item.toJson());
    return array;
}

// Clamps a finite double into the integer range; NaN gives `fallback`.
int saturatingInt(double value, int fallback = 0);

} // namespace tvx::json
