/*
 * Converts a colour record to and from QColor and JSON, and hashes it. readColor unpacks a key's
 * object through fromJson and replaces the caller's colour only when all four parts are finite
 * numbers; range is not checked there, and only toColor clamps.
 */
#include "core/RGBA.h"

#include <QColorSpace>
#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace tvx {

RGBA RGBA::fromColor(const QColor &color)
{
    if (!color.isValid())
        return {1, 1, 1, 1};
    const QColor srgb = color.toRgb();
    if (!srgb.isValid())
        return {1, 1, 1, 1};
    return {srgb.redF(), srgb.greenF(), srgb.blueF(), srgb.alphaF()};
}

QColor RGBA::toColor() const
{
    // QColor keeps 16 bits a channel and takes only 0...1; finite inputs are
    // clamped here, at the edge to the painter, never in the record.
    auto part = [](double v) { return std::isfinite(v) ? float(std::clamp(v, 0.0, 1.0)) : 0.0f; };
    // A part of 1.7 becomes 1 and -0.2 becomes 0, but an infinite or NaN part also becomes 0, so
    // such an alpha gives full transparency.
    return QColor::fromRgbF(part(r), part(g), part(b), part(a));
}

QJsonObject RGBA::toJson() const
{
    // Inserted in key order: each insert then lands at the end.
    QJsonObject o;
    o.insert(QLatin1StringView("a"), a);
    o.insert(QLatin1StringView("b"), b);
    o.insert(QLatin1StringView("g"), g);
    o.insert(QLatin1StringView("r"), r);
    return o;
}

std::optional<RGBA> RGBA::fromJson(const QJsonObject &object, json::Issues *issues,
                                   const QString &context)
{
    RGBA color;
    double *parts[] = {&color.r, &color.g, &color.b, &color.a};
    const char *keys[] = {"r", "g", "b", "a"};
    // Stops at the first bad part, so at most one issue is added; a finite value outside 0 to 1,
    // such as 1.5, is accepted.
    for (int i = 0; i < 4; ++i) {
        const QJsonValue v = object.value(QLatin1String(keys[i]));
        if (!v.isDouble() || !std::isfinite(v.toDouble())) {
            if (issues)
                issues->add(context + QStringLiteral(": cor sem o componente \"%1\" válido")
                                          .arg(QLatin1String(keys[i])));
            return std::nullopt;
        }
        *parts[i] = v.toDouble();
    }
    return color;
}

size_t qHash(const RGBA &color, size_t seed) noexcept
{
    return qHashMulti(seed, color.r, color.g, color.b, color.a);
}

bool readColor(json::Reader &reader, const QString &key, RGBA &out)
{
    if (!reader.has(key))
        return false;
    const QJsonValue v = reader.object().value(key);
    if (!v.isObject())
        return reader.fail(key, QStringLiteral("não é uma cor"));
    // No issue list goes in, so the message given to fail stands for the whole colour.
    const auto color = RGBA::fromJson(v.toObject());
    if (!color)
        return reader.fail(key, QStringLiteral("cor inválida (r, g, b e a precisam ser números)"));
    out = *color;
    return true;
}

} // namespace tvx
