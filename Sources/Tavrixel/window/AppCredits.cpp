/*
 * Formats the version line from the build's two constants.
 */
#include "window/AppCredits.h"

#include "Version.h"

namespace tvx::credits {

namespace {
QString orQuestion(const QString &value) { return value.isEmpty() ? QStringLiteral("?") : value; }
} // namespace

QString versionOf(const QString &shortVersion, const QString &buildNumber)
{
    // Both values go in with one arg() call, so a "%2" inside the first isn't taken for a marker.
    // "0.1.0" with an empty build number gives "Versão 0.1.0 (?)".
    return QStringLiteral("Versão %1 (%2)").arg(orQuestion(shortVersion), orQuestion(buildNumber));
}

QString version()
{
    return versionOf(QString::fromUtf8(tvx::version::shortVersion), QString::fromUtf8(tvx::version::buildNumber));
}

} // namespace tvx::credits
