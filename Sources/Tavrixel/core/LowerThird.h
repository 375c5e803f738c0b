#pragma once

#include "core/Json.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace tvx {

// One rundown item: a name and a role, drawn with a style.
struct LowerThird {
    QUuid id = QUuid::createUuid();
    QString title;
    QString subtitle;
    // None, or a style that no longer exists: the controller picks the style.
    std::optional<QUuid> styleID;

    bool operator==(const LowerThird &) const = default;

    QJsonObject toJson() const;
    // An item keeps whatever text it has: a missing or bad id gets a new one,
    // a missing line reads as empty. Only an item with neither line is refused.
    static std::optional<LowerThird> fromJson(const QJsonObject &object,
                                              json::Issues *issues = nullptr,
                                              const QString &context = QStringLiteral("item"));
};

size_t qHash(const LowerThird &item, size_t seed = 0) noexcept;

} // namespace tvx
