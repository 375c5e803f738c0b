/*
 * Reads and hashes the settings through their field table, so a field left out of it escapes both.
 */
#include "media/MediaSettings.h"

namespace tvx {

MediaSettings MediaSettings::fromJson(const QJsonObject &o, json::Issues *issues, const QString &context)
{
    MediaSettings settings;
    fields::read(settings, o, fields::Place{context, issues});
    return settings;
}

size_t qHash(const MediaSettings &settings, size_t seed) noexcept { return fields::hash(settings, seed); }

} // namespace tvx
