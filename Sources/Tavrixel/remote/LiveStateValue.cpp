/*
 * Parses the document, follows the path one step at a time, and turns the value reached into plain
 * text. A step that finds nothing ends the walk with none, which differs from the empty text given
 * for null.
 */
#include "remote/LiveStateValue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tvx {

namespace {

std::optional<QJsonValue> entryAt(const QJsonValue &from, const QString &step)
{
    if (from.isObject()) {
        // In an object a step is a key even when it looks like a number; "0" is an index only in
        // an array.
        const QJsonObject object = from.toObject();
        const auto it = object.constFind(step);
        return it == object.constEnd() ? std::nullopt : std::optional<QJsonValue>(*it);
    }
    bool number = false;
    const qsizetype index = step.toLongLong(&number);
    const QJsonArray array = from.toArray();
    if (!from.isArray() || !number || index < 0 || index >= array.size())
        return std::nullopt;
    return array.at(index);
}

QByteArray plain(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString().toUtf8();
    case QJsonValue::Null:
        return {};
    case QJsonValue::Array:
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    case QJsonValue::Object:
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    default: {
        // Numbers and booleans as the document has them: an array of one, unwrapped.
        const QByteArray one = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // For true the array is [true], 6 bytes, and the middle 4 are kept.
        return one.mid(1, one.size() - 2);
    }
    }
}

} // namespace

std::optional<QByteArray> liveStateValue(const QByteArray &document, const QStringList &path)
{
    if (path.isEmpty())
        return std::nullopt;
    // A document that does not parse, or is not an object, becomes an empty object, so the first
    // step finds nothing.
    std::optional<QJsonValue> at = QJsonValue(QJsonDocument::fromJson(document).object());
    for (const QString &step : path)
        if (!(at = entryAt(*at, step)))
            return std::nullopt;
    return plain(*at);
}

} // namespace tvx
