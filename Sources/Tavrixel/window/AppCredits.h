#pragma once

#include <QString>

namespace tvx::credits {

// "Versão 0.1.0 (123)", shown to the operator.
QString version();

} // namespace tvx::credits
