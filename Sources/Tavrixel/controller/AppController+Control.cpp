// The controller's remote-control start and stop.
#include "controller/AppController.h"

#include "remote/ControlServer.h"

#include <QSettings>

#include <algorithm>

namespace tvx {

void AppController::restartControl()
{
    if (!controlServer_) {
        controlServer_ = std::make_unique<ControlServer>();
        controlServer_->onStatus = [guard = QPointer<AppController>(this)](bool ok, const QString &text) {
            if (!guard)
                return;
            guard->control().setOk(ok);
            guard->control().setStatus(text);
        };
    }
    controlServer_->cancel();
    control_.setOk(false);
    QSettings settings;
    if (!settings.value(QStringLiteral("control.enabled"), true).toBool()) {
        control_.setStatus(QStringLiteral("Desligado"));
        return;
    }
    control_.setStatus(QStringLiteral("Abrindo…"));
    const int port = std::clamp(settings.value(QStringLiteral("control.port"), 8765).toInt(), 1024, 65535);
    scheduler().after(0.3, this, [this, port] { controlServer_->start(quint16(port)); });
}

void AppController::stopControl()
{
    if (controlServer_)
        controlServer_->cancel();
}

} // namespace tvx
