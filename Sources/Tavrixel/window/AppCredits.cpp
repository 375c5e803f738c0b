#include "window/AppCredits.h"

#include "Version.h"

namespace tvx::credits {

namespace {
QString orQuestion(const char *text)
{
    const QString value = QString::fromUtf8(text);
    return value.isEmpty() ? QStringLiteral("?") : value;
}
} // namespace

QString version()
{
    return QStringLiteral("Versão %1 (%2)").arg(orQuestion(tvx::version::shortVersion), orQuestion(tvx::version::buildNumber));
}

} // namespace tvx::credits
