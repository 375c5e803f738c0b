#pragma once

#include "controller/AppController.h"
#include "core/CallTrace.h"
#include "core/Scheduler.h"
#include "core/StateStore.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QUrl>

#include <memory>
#include <optional>

namespace tvx::test {

// A controller on a private state file, with time in the test's hands and the
// confirmations answered by the test.
struct ControllerFixture {
    ManualScheduler scheduler;
    QString folder = freshFolder(QStringLiteral("controller"));
    QString statePath = folder + QStringLiteral("/estado.json");
    bool confirmAnswer = true;
    QStringList confirmations;
    std::unique_ptr<AppController> controller;

    AppController &start()
    {
        calltrace::setRecording(true);
        calltrace::take();
        AppController::Services services;
        services.scheduler = &scheduler;
        services.stateFile = statePath;
        services.confirm = [this](const QString &title, const QString &) {
            confirmations << title;
            return confirmAnswer;
        };
        controller = std::make_unique<AppController>(services);
        return *controller;
    }

    // Moves time on, then lets queued writes land and their results arrive.
    void advance(double seconds)
    {
        scheduler.advance(seconds);
        settle();
    }
    void settle()
    {
        controller->stateStore().drain();
        QCoreApplication::processEvents();
    }
    int writes() const { return controller->stateStore().writesDone(); }

    void writeStateFile(const QByteArray &bytes)
    {
        QFile file(statePath);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    SavedState stateOnDisk() const
    {
        QFile file(statePath);
        file.open(QIODevice::ReadOnly);
        return SavedState::decode(file.readAll()).value_or(SavedState{});
    }
};

// Saves the project at `url` and waits for the save to end, however long its
// media copy runs; whether the project file was written.
inline bool saveProject(AppController &controller, const QUrl &url)
{
    std::optional<bool> result;
    QEventLoop loop;
    controller.projectController().writeProjectWithMedia(url, [&](bool ok) {
        result = ok;
        loop.quit();
    });
    if (!result)
        loop.exec();
    return *result;
}

} // namespace tvx::test
