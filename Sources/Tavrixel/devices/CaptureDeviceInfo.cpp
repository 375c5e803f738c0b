/*
 * Converts device kinds to and from their stored names, hashes device records and builds prefixed
 * source keys.
 */
#include "devices/CaptureDeviceInfo.h"

#include <QHashFunctions>

namespace tvx {

namespace {
// Indexed by the value of `Kind`, so the order must follow the enum.
constexpr const char *kKindNames[] = {"video", "audio", "decklink", "ndi"};
}

std::optional<CaptureDeviceInfo::Kind> CaptureDeviceInfo::kindFromRaw(const QString &raw)
{
    // The comparison is case-sensitive; the bound must grow with the table.
    for (int i = 0; i < 4; ++i)
        if (raw == QLatin1String(kKindNames[i]))
            return Kind(i);
    return std::nullopt;
}

QString CaptureDeviceInfo::rawName(Kind kind)
{
    return QLatin1String(kKindNames[int(kind)]);
}

// Covers every field that equality compares, so equal records hash alike.
size_t qHash(const CaptureDeviceInfo &info, size_t seed) noexcept
{
    return qHashMulti(seed, info.id, info.name, int(info.kind), info.channels);
}

namespace sourcekey {

QString deckLink(const QString &inputName) { return QStringLiteral("decklink:") + inputName; }
QString ndi(const QString &sourceName) { return QStringLiteral("ndi:") + sourceName; }

} // namespace sourcekey

} // namespace tvx
