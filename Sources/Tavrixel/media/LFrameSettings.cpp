#include "media/LFrameSettings.h"

#include <cmath>

namespace tvx {

LFrameSettings LFrameSettings::fromJson(const QJsonObject &o, json::Issues *issues, const QString &context)
{
    LFrameSettings settings;
    fields::read(settings, o, fields::Place{context, issues});
    return settings;
}

double LFrameSettings::holeFraction() const
{
    const double s = 1 - size - margin;
    // A hand-edited value that is no number leaves the smallest hole.
    return std::isfinite(s) && s > 0.3 ? s : 0.3;
}

size_t qHash(const LFrameSettings &settings, size_t seed) noexcept { return fields::hash(settings, seed); }

} // namespace tvx
