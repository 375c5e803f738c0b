#include "media/LFrameSettings.h"

namespace tvx {

LFrameSettings LFrameSettings::fromJson(const QJsonObject &o, json::Issues *issues, const QString &context)
{
    LFrameSettings settings;
    fields::read(settings, o, fields::Place{context, issues});
    return settings;
}

size_t qHash(const LFrameSettings &settings, size_t seed) noexcept { return fields::hash(settings, seed); }

} // namespace tvx
