#pragma once

#include "controller/DomainServices.h"
#include "controller/ProjectState.h"
#include "core/show/ProjectFile.h"
#include "core/show/SavedState.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tvx {

// The open project: new, open, save with the media folder, the recent list
// and the question about unsaved changes. Owns the project group.
class ProjectController final : public QObject {
    Q_OBJECT
public:
    // What a project reads and writes of the show, filled by the application.
    struct ShowAccess {
        // The saved state of the whole show now: what a project file holds.
        std::function<SavedState()> current;
        // A show enters (opened or new).
        std::function<void(const SavedState &)> apply;
        // A new show that keeps this room's output set-up.
        std::function<SavedState()> emptyShow;
        // Every graphic of every domain off air.
        std::function<void()> clearAll;
        // The status line under the outputs.
        std::function<void(const QString &)> setStatus;
        // How many saves the show has asked for so far.
        std::function<int()> saveGeneration;
    };

    ProjectController(const DomainServices &services, ShowAccess show, QObject *parent = nullptr);
    ~ProjectController() override;

    ProjectState &state() { return state_; }
    const ProjectState &state() const { return state_; }

    // The recent list and the last project, then the media copies a killed
    // save left in their folders are swept on a worker thread.
    void loadProjectPrefs();
    QString projectTitle() const;
    // Asks about unsaved project changes; true means go on. When "Salvar"
    // starts a media copy it is false, and `resume` runs once that save ends
    // well.
    bool confirmDiscardChanges(std::function<void()> resume = {});
    // True when the file was written at once. `done` gets the result once,
    // at once or when a media copy ends; refused while another copy runs.
    bool writeProject(const QUrl &url, std::function<void(bool)> done = {});
    bool saveProjectAs(std::function<void(bool)> done = {});
    void remember(const QUrl &url);
    void newProject();
    void openProjectPanel();
    void openProject(const QUrl &url, bool askFirst);
    void revealProjectInFinder();
    // Saves the working state as the project at `url`, gathering its media
    // into the media folder (the body of `writeProject`).
    bool writeProjectWithMedia(const QUrl &url, std::function<void(bool)> done = {});

    // ---- the media copy of a save (ProjectController+Files.cpp) --------------
    // The file, the bytes copied and the total; none when no copy runs. Every
    // change comes with the group's `changed` (its `mediaCopyProgress` moves
    // with it).
    std::optional<ProjectFile::Progress> mediaCopyUnderWay() const;
    // Stops that copy; the save then saves nothing and says so.
    void cancelMediaCopy();
    // While a copy runs, an operation that would change the project is
    // refused: true, and the status line says why.
    bool refusedWhileCopying();
    // At quit: stops the copy and waits for its worker, leaving nothing behind
    // and the project file as it was. True when a copy was running.
    bool abandonMediaCopy();

signals:
    // A project file was opened and its show entered.
    void opened();
    // The start's sweep of left-over media copies has ended.
    void stalePartialsRemoved(int count);

private:
    struct CopyUnderWay;
    // The end of a save: the project file is written, or the operator told why not.
    bool written(const QUrl &url, const ProjectFile::Written &result, bool changedSince);
    void removeStalePartials(const QStringList &projects);

    DomainServices services_;
    ShowAccess show_;
    ProjectState state_;
    // The one save whose media are being copied; a child of this controller.
    CopyUnderWay *copy_ = nullptr;
};

} // namespace tvx
