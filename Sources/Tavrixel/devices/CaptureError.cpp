/*
 * Builds the message for a DeckLink name, quoting the name unchanged.
 */
#include "devices/CaptureError.h"

namespace tvx::captureerror {

QString deckLinkNotFound(const QString &name)
{
    return QStringLiteral("Blackmagic \"") + name + QStringLiteral("\" não encontrado");
}

} // namespace tvx::captureerror
