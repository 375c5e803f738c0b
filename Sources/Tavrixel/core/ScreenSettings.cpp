/*
 * Turns the screen settings into JSON, back from it and into a hash, all through the one field
 * table the struct declares.
 */
#include "core/ScreenSettings.h"

namespace tvx {

QJsonObject ScreenSettings::toJson() const
{
    return fields::write(*this);
}

ScreenSettings ScreenSettings::fromJson(const QJsonObject &object, json::Issues *issues,
                                        const QString &context)
{
    ScreenSettings s;
    fields::read(s, object, {context, issues});
    return s;
}

size_t qHash(const ScreenSettings &s, size_t seed) noexcept
{
    return fields::hash(s, seed);
}

} // namespace tvx
