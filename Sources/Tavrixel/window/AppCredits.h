#pragma once

#include <QString>

namespace tvx::credits {

// "Versão 0.1.0 (123)", shown to the operator.
QString version();
// "0.1.0 (123, abcdef123456)", the version the stream log records.
QString logVersion();

} // namespace tvx::credits
