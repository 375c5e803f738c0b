#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tvx {

// "HH:MM:SS" of the whole seconds from `since` to `now`; "00:00:00" without
// a start or with a start in the future. Hours are not capped at two digits.
QString elapsedString(const std::optional<QDateTime> &since, const QDateTime &now);

} // namespace tvx
