/*
 * Turns a placement into JSON and back through the field table, starting from the struct's
 * defaults.
 */
#include "graphics/Placement.h"

namespace tvx {

QJsonObject Placement::toJson() const
{
    return fields::write(*this);
}

Placement Placement::fromJson(const QJsonObject &object, json::Issues *issues, const QString &context)
{
    Placement p;
    fields::read(p, object, {context, issues});
    return p;
}

} // namespace tvx
