#pragma once

#include <QObject>

#include <functional>

class QAction;
class QMainWindow;
class QMenu;

namespace tvx {

class AppController;
class ViewSettings;

// The menu bar: application, file and view commands and the "Grafismos" menu
// with a fixed shortcut for every command. A command whose operation is not
// built yet is there, disabled.
//
// Shortcuts on this platform: Command becomes Ctrl and Option becomes Alt;
// the page keys are Alt+1 to Alt+7, since Ctrl with a digit plays layers.
class MainMenus final : public QObject {
    Q_OBJECT
public:
    // `quit` closes the main window (which asks its questions first).
    MainMenus(QMainWindow &window, AppController &controller, ViewSettings &settings, std::function<void()> quit);

    // The command with this title (as it reads now), or null.
    QAction *command(const QString &title) const;

private:
    QAction *add(QMenu *menu, const QString &title, const QKeySequence &keys, std::function<void()> run);
    void buildApplicationMenu(std::function<void()> quit);
    void buildFileMenu();
    void buildViewMenu();
    void buildGraphicsMenu();
    void refreshTitles();
    void listRecentProjects();

    QMainWindow &window_;
    AppController &controller_;
    ViewSettings &settings_;
    QAction *inspectorCommand_ = nullptr;
    QAction *liveCommand_ = nullptr;
    QAction *recordCommand_ = nullptr;
    QAction *revealCommand_ = nullptr;
    QMenu *recentMenu_ = nullptr;
};

} // namespace tvx
