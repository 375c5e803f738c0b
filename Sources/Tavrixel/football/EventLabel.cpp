/*
 * Maps each listed match event kind to its fixed Portuguese wording, with no state.
 */
#include "football/EventLabel.h"

namespace tvx {

QString eventLabel(EventKind kind)
{
    switch (kind) {
    case EventKind::goal: return QStringLiteral("Gol");
    case EventKind::penaltyGoal: return QStringLiteral("Gol de pênalti");
    case EventKind::ownGoal: return QStringLiteral("Gol contra");
    case EventKind::yellow: return QStringLiteral("Cartão amarelo");
    case EventKind::secondYellow: return QStringLiteral("2º amarelo (expulso)");
    case EventKind::red: return QStringLiteral("Cartão vermelho");
    case EventKind::substitution: return QStringLiteral("Substituição");
    }
    // The switch has no default, so a value outside the listed kinds ends here as an empty string.
    return {};
}

} // namespace tvx
