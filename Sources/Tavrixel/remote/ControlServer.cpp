#include "remote/ControlServer.h"

#include "core/CallTrace.h"

namespace tvx {

void ControlServer::start(quint16 port)
{
    calltrace::note(QStringLiteral("controlServer.start %1").arg(port));
    if (onStatus)
        onStatus(false, QStringLiteral("Controle remoto indisponível nesta versão"));
}

void ControlServer::cancel() { calltrace::note(QStringLiteral("controlServer.cancel")); }

} // namespace tvx
