#include "streaming/views/ElapsedString.h"

namespace tvx {

QString elapsedString(const std::optional<QDateTime> &since, const QDateTime &now)
{
    if (!since)
        return QStringLiteral("00:00:00");
    // Whole seconds, cut rather than rounded: 3725.9 s gives 3725 and reads "01:02:05". A negative
    // span becomes 0.
    const qint64 s = std::max<qint64>(since->msecsTo(now) / 1000, 0);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace tvx
