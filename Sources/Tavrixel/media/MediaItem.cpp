#include "media/MediaItem.h"

#include <QFileInfo>

namespace tvx {

std::optional<MediaItem> MediaItem::fromJson(const QJsonObject &o, json::Issues *issues,
                                             const QString &context)
{
    // A half-read item could play the wrong file or kind, so any bad value
    // refuses it whole; its list keeps the other items.
    json::Issues own;
    MediaItem item;
    fields::read(item, o, fields::Place{context, &own});
    if (!own.empty()) {
        for (QString reason : own.reasons)
            if (issues)
                issues->add(reason.remove(QStringLiteral("; mantido o valor padrão")));
        return std::nullopt;
    }
    const QJsonValue name = o.value(QLatin1StringView("name"));
    if (name.isUndefined() || name.isNull())
        item.name = QFileInfo(item.path).fileName();
    return item;
}

size_t qHash(const MediaItem &item, size_t seed) noexcept { return fields::hash(item, seed); }

} // namespace tvx
