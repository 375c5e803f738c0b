#include "controller/ControlState.h"

#include "controller/AppController.h"

#include <QSettings>

namespace tvx {

void ControlState::publish()
{
    emit changed();
    emit owner_.changed();
}

void ControlState::setPin(const QString &value)
{
    QSettings().setValue(QStringLiteral("control.pin"), value);
    publish();
}

} // namespace tvx
