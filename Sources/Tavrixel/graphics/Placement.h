#pragma once

#include "core/FieldTable.h"

#include <QJsonObject>

namespace tvx {

// Where a graphic sits: its centre as fractions of the output width and
// height, and a scale of its design size.
struct Placement {
    double x = 0.5;
    double y = 0.5;
    double scale = 1;

    static constexpr bool everyKeyStored = true;
    static constexpr auto fields()
    {
        using namespace fields;
        return std::tuple{field("x", &Placement::x), field("y", &Placement::y),
                          field("scale", &Placement::scale)};
    }
    bool operator==(const Placement &o) const { return fields::equal(*this, o); }

    QJsonObject toJson() const;
    static Placement fromJson(const QJsonObject &object, json::Issues *issues = nullptr,
                              const QString &context = QStringLiteral("posição"));
};

} // namespace tvx
