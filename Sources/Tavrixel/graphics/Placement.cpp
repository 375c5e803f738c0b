#include "graphics/Placement.h"

namespace tvx {

QJsonObject Placement::toJson() const
{
    return {{"x", x}, {"y", y}, {"scale", scale}};
}

Placement Placement::fromJson(const QJsonObject &object, json::Issues *issues, const QString &context)
{
    Placement p;
    json::Reader r(object, context, issues);
    r.read("x", p.x);
    r.read("y", p.y);
    r.read("scale", p.scale);
    return p;
}

} // namespace tvx
