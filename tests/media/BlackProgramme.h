#pragma once

#include "controller/AppController.h"
#include "core/StreamSettings.h"

#include <QSettings>
#include <QString>

#include <memory>

namespace tvx::test {

// A controller that asks nothing and serves no phone, its programme a black
// source of the given size; callers add their destinations and recordings.
inline std::unique_ptr<AppController> blackProgrammeController(const QString &folder, int width, int height)
{
    QSettings().setValue("control.enabled", false);
    AppController::Services services;
    services.stateFile = folder + "/estado.json";
    services.confirm = [](const QString &, const QString &) { return true; };
    auto c = std::make_unique<AppController>(services);
    StreamSettings s = c->stream().settings();
    VideoSource black;
    black.name = "Preto";
    black.kind = VideoSourceKind::black;
    s.sources = {black};
    s.programID = black.id;
    s.width = width;
    s.height = height;
    c->stream().setSettings(s);
    return c;
}

} // namespace tvx::test
