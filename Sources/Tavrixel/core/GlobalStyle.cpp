/*
 * Hands JSON writing, reading and hashing to the shared field table; a read starts from a default
 * style and fills it in.
 */
#include "core/GlobalStyle.h"

namespace tvx {

QJsonObject GlobalStyle::toJson() const
{
    return fields::write(*this);
}

GlobalStyle GlobalStyle::fromJson(const QJsonObject &object, json::Issues *issues,
                                  const QString &context)
{
    GlobalStyle s;
    fields::read(s, object, {context, issues});
    return s;
}

size_t qHash(const GlobalStyle &s, size_t seed) noexcept
{
    return fields::hash(s, seed);
}

} // namespace tvx
