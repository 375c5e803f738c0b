#pragma once

#include "core/Json.h"

#include <QColor>
#include <QJsonObject>
#include <QtGlobal>

#include <optional>

namespace tvx {

// A colour: sRGB with straight (not premultiplied) alpha, each part 0 to 1.
// Nothing clamps the parts; the drawing code hands them on as they are.
struct RGBA {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    bool operator==(const RGBA &) const = default;

    // A picker's colour in sRGB; one that cannot be converted gives opaque white.
    static RGBA fromColor(const QColor &color);
    QColor toColor() const;

    QJsonObject toJson() const;
    // All four parts are required; a missing or bad part refuses the colour.
    static std::optional<RGBA> fromJson(const QJsonObject &object, json::Issues *issues = nullptr,
                                        const QString &context = QStringLiteral("cor"));
};

size_t qHash(const RGBA &color, size_t seed = 0) noexcept;

// Reads a colour key of a record; a refused colour keeps `out` (its default).
bool readColor(json::Reader &reader, const QString &key, RGBA &out);

} // namespace tvx
