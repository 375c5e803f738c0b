#pragma once

#include <QString>

namespace tvx::credits {

// "Versão 0.1.0 (123)", shown to the operator: the version and build
// number the build system set.
QString version();
// The same text for any pair; a missing value reads "?".
QString versionOf(const QString &shortVersion, const QString &buildNumber);

} // namespace tvx::credits
