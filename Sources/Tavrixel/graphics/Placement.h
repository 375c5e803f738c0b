#pragma once

#include "core/Json.h"

#include <QJsonObject>

namespace tvx {

// Where a graphic sits: its centre as fractions of the output width and
// height, and a scale of its design size.
struct Placement {
    double x = 0.5;
    double y = 0.5;
    double scale = 1;

    bool operator==(const Placement &) const = default;

    QJsonObject toJson() const;
    static Placement fromJson(const QJsonObject &object, json::Issues *issues = nullptr,
                              const QString &context = QStringLiteral("posição"));
};

} // namespace tvx
