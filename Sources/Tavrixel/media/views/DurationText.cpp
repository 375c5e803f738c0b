#include "media/views/DurationText.h"

#include <algorithm>
#include <cmath>

namespace tvx {

QString formatDuration(double seconds)
{
    if (!std::isfinite(seconds) || !(seconds > 0))
        return QStringLiteral("–");
    // Beyond any real length the whole part would not fit an int.
    const long long total = std::llround(std::min(seconds, 1e12));
    return QString::asprintf("%lld:%02lld", total / 60, total % 60);
}

} // namespace tvx
