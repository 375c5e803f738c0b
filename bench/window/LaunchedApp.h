#pragma once

// The whole application in the bench's own process, as the window benches
// drive it.

#include "window/MainWindow.h"
#include "window/TavrixelApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWindow>

#include <functional>

namespace tvx::bench {

// Turns the event loop until `done` holds; false when `ms` passed first.
inline bool settle(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

inline bool waitUntilExposed(QWidget *window, int ms = 10000)
{
    return settle([window] { return window->windowHandle() && window->windowHandle()->isExposed(); }, ms);
}

// Launched with an empty show whose state file is kept in a temporary folder.
struct LaunchedApp {
    QTemporaryDir folder;
    TavrixelApp app{servicesIn(folder)};

    LaunchedApp() { app.launch(); }

private:
    static AppController::Services servicesIn(const QTemporaryDir &folder)
    {
        AppController::Services services;
        services.stateFile = folder.path() + "/estado.json";
        return services;
    }
};

} // namespace tvx::bench
