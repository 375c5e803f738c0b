#pragma once

#include "controller/AppController.h"

#include <QObject>

#include <memory>

namespace tvx {

class MainMenus;
class MainWindow;
class ViewSettings;

// The application: shows the start-up panel, builds the one controller and
// the main window, guards quitting while on air or with unsaved project
// changes, and shuts the controller down at the end.
class TavrixelApp final : public QObject {
    Q_OBJECT
public:
    explicit TavrixelApp(AppController::Services services = {});
    ~TavrixelApp() override;

    // Start-up panel, controller, window, start line of the stream log.
    void launch();
    // Asked before every quit; false cancels it and keeps the window open.
    bool shouldTerminate();
    // The last work of the process: the controller's shut-down. It ends in
    // bounded time and asks nothing: what it could not do is logged. A
    // recording still reaching its file shows a small window meanwhile,
    // unless the display is gone.
    void terminate(bool displayGone = false);
    // A project named on the command line, or handed over by a later start:
    // the window comes forward and the project opens as "Abrir projeto…"
    // opens it. Empty only brings the window forward.
    void openFromOutside(const QString &project);
    // SIGTERM, SIGINT and SIGHUP (a logout, a service stop, Ctrl+C or a
    // closed terminal) end the event loop without the quit questions, so the
    // shut-down still runs and the state is written.
    static void quitOnTerminationSignals();

    AppController *controller() const { return controller_.get(); }
    MainWindow *window() const { return window_.get(); }
    ViewSettings *viewSettings() const { return viewSettings_.get(); }
    MainMenus *menus() const { return menus_; }

private:
    AppController::Services services_;
    std::unique_ptr<AppController> controller_;
    std::unique_ptr<ViewSettings> viewSettings_;
    std::unique_ptr<MainWindow> window_;
    MainMenus *menus_ = nullptr;
    bool terminated_ = false;
    unsigned long long atExit_ = 0; // the shut-down when exit() comes first (the display gone)
    bool liveQuitAgreed_ = false;
};

} // namespace tvx
