/*
 * Writes the PIN to the settings before signalling, so a listener reads the new one.
 */
#include "controller/ControlState.h"

#include <QSettings>

namespace tvx {

void ControlState::setPin(const QString &value)
{
    QSettings().setValue(QStringLiteral("control.pin"), value);
    publish();
}

} // namespace tvx
