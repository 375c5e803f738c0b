#pragma once

#include "core/FieldTable.h"
#include "media/MediaEnums.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace tvx {

// One entry of the playlist or of the commercial-break list.
struct MediaItem {
    QUuid id = QUuid::createUuid();
    QString path;            // absolute, or "@midia/…" inside a project
    QString name;
    MediaKind kind = MediaKind::video;
    double duration = 0;     // video: as read when added (0: unknown); image: time on air (≤ 0: the settings' time)

    static constexpr auto fields()
    {
        using namespace fields;
        return std::tuple{field("id", &MediaItem::id), field("path", &MediaItem::path),
                          field("name", &MediaItem::name), field("kind", &MediaItem::kind),
                          field("duration", &MediaItem::duration)};
    }
    bool operator==(const MediaItem &o) const { return fields::equal(*this, o); }

    QJsonObject toJson() const { return fields::write(*this); }
    // Every key may be missing (a new id, the file name as the name, a video
    // of unknown length); a bad value or an unknown kind refuses the item,
    // with the reason left in `issues`.
    static std::optional<MediaItem> fromJson(const QJsonObject &o, json::Issues *issues = nullptr,
                                             const QString &context = QStringLiteral("midia.item"));
};

size_t qHash(const MediaItem &item, size_t seed = 0) noexcept;

} // namespace tvx
