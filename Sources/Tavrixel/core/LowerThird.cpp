/*
 * Turns a lower third into JSON and back, and hashes it. Reading is lenient: it fills in what is
 * missing and records notes through the reader, refusing only an item with neither line of text.
 */
#include "core/LowerThird.h"

#include <QHashFunctions>

namespace tvx {

QJsonObject LowerThird::toJson() const
{
    // Inserted in key order: each insert then lands at the end.
    QJsonObject o;
    o.insert(QLatin1StringView("id"), json::uuidString(id));
    if (styleID)
        o.insert(QLatin1StringView("styleID"), json::uuidString(*styleID));
    o.insert(QLatin1StringView("subtitle"), subtitle);
    o.insert(QLatin1StringView("title"), title);
    return o;
}

std::optional<LowerThird> LowerThird::fromJson(const QJsonObject &object, json::Issues *issues,
                                               const QString &context)
{
    json::Reader r(object, context, issues);
    // The null id avoids drawing a random one that the read below would usually replace.
    LowerThird item{QUuid(), {}, {}, std::nullopt};
    const bool hasTitle = r.read(QStringLiteral("title"), item.title);
    const bool hasSubtitle = r.read(QStringLiteral("subtitle"), item.subtitle);
    if (!hasTitle && !hasSubtitle) {
        r.note(context + QStringLiteral(": item sem título nem subtítulo"));
        return std::nullopt;
    }
    if (!hasTitle)
        r.note(context + QStringLiteral(": item sem título; lido como vazio"));
    if (!hasSubtitle)
        r.note(context + QStringLiteral(": item sem subtítulo; lido como vazio"));
    if (!r.read(QStringLiteral("id"), item.id)) {
        item.id = QUuid::createUuid();
        // Only an absent id is noted here; one that is present but unreadable is replaced without
        // this note.
        if (!r.has(QStringLiteral("id")))
            r.note(context + QStringLiteral(": item sem identificador; recebeu um novo"));
    }
    r.read(QStringLiteral("styleID"), item.styleID);
    return item;
}

size_t qHash(const LowerThird &item, size_t seed) noexcept
{
    // Hashes the same four fields that equality compares. has_value() is mixed in separately so
    // that no style and a null style id, which are unequal, hash from different input.
    return qHashMulti(seed, item.id, item.title, item.subtitle,
                      item.styleID.value_or(QUuid()), item.styleID.has_value());
}

} // namespace tvx
