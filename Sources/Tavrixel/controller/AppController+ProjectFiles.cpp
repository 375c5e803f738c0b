// Project files on the controller: new, open and save with the media folder.

#include "controller/AppController.h"

#include "core/MediaCopy.h"
#include "core/ProjectSave.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace tvx {

namespace {
// The one project save whose media are being copied. A child of its
// controller, so a controller that goes first takes the copy with it.
struct CopyUnderWay final : QObject {
    // The controller becomes the QObject parent and so the owner. The generation is read here,
    // before the copy starts, so that later save requests can be told apart from this one.
    CopyUnderWay(AppController &c, const QUrl &target, std::unique_ptr<ProjectSave> s, std::function<void(bool)> d)
        : QObject(&c), controller(c), url(target), save(std::move(s)), done(std::move(d)),
          generation(c.saveGeneration())
    {
    }
    // Clears the global pointer on whichever path the object dies, but only if it still points
    // here.
    ~CopyUnderWay() override;

    AppController &controller;
    QUrl url;
    std::unique_ptr<ProjectSave> save;
    std::function<void(bool)> done;
    int generation;  // the controller's save requests when the snapshot was taken
    ProjectFile::Progress progress;
};
// Null while nothing is being copied. The functions below also compare the controller, so a copy
// does not hold back a controller it does not belong to.
CopyUnderWay *underWay = nullptr;

CopyUnderWay::~CopyUnderWay()
{
    if (underWay == this)
        underWay = nullptr;
}

const QString kWaitForCopy = QStringLiteral("Aguarde: as mídias do projeto ainda estão sendo copiadas.");

// The end of a save: the project file is written, or the operator told why not.
bool projectWritten(AppController &c, const QUrl &url, const ProjectFile::Written &written, bool changedSince)
{
    // On failure the address, the recent list and the changed mark stay as they were, so the
    // operator can try again.
    if (!written.ok) {
        c.setErrorMessage(written.error);
        return false;
    }
    c.project().setUrl(url);
    c.remember(url);
    // A change made while the media were copied is not in the project.
    if (!changedSince)
        c.project().setDirty(false);
    c.sdi().setStatus(QStringLiteral("Projeto salvo: ") + ProjectFile::projectName(url.toLocalFile()));
    // Media that could not be copied do not undo the save: the project file exists, so the result
    // is still true and the names are reported.
    if (!written.failed.isEmpty())
        c.setErrorMessage(QStringLiteral("Projeto salvo, mas não consegui copiar: ") + written.failed.join(", ") + ".");
    return true;
}
} // namespace

void AppController::newProject()
{
    // If the operator chooses to save and media must be copied, the question answers false now,
    // and this lambda calls newProject() again once the project is saved.
    if (refusedWhileCopying(*this) || !confirmDiscardChanges([this] { newProject(); }))
        return;
    SavedState state;
    // The output set-up belongs to the room, not to the event.
    state.keyMode = sdi_.keyMode();
    state.premultiplied = sdi_.premultiplied();
    const VideoDevice *device = selectedDevice();
    state.lastDeviceName = device ? std::optional<QString>(device->name) : std::nullopt;
    state.lastModeID = sdi_.modeID();
    state.screen = screen_.settings();
    clearAll();
    apply(state);
    project_.setUrl(QUrl());
    // loadProjectPrefs() reads this key at start; without it no project is remembered as open.
    QSettings().remove(QStringLiteral("ultimoProjeto"));
    project_.setDirty(false);
}

void AppController::openProjectPanel()
{
    // After a save that ends later, the panel opens from the callback instead of from here.
    if (refusedWhileCopying(*this) || !confirmDiscardChanges([this] { openProjectPanel(); }))
        return;
    const QString path = QFileDialog::getOpenFileName(
        QApplication::activeWindow(), QStringLiteral("Abrir projeto do Tavrixel"), QString(),
        QStringLiteral("Projeto do Tavrixel (*.%1);;JSON (*.json)").arg(ProjectFile::extension));
    // The question was already asked above, so openProject() is told not to repeat it.
    if (!path.isEmpty())
        openProject(QUrl::fromLocalFile(path), false);
}

void AppController::openProject(const QUrl &url, bool askFirst)
{
    // The address is copied into the callback because the caller's may be gone when the save ends.
    // It resumes with askFirst true: a change made during the copy leaves the project dirty, and
    // the operator is asked again.
    if (refusedWhileCopying(*this) || (askFirst && !confirmDiscardChanges([this, url] { openProject(url, true); })))
        return;
    const QString path = url.toLocalFile();
    const QString fileName = QFileInfo(path).fileName();
    const ProjectFile::Opened opened = ProjectFile::read(path);
    // An unreadable path leaves the recent list, while an invalid file stays in it. Both return
    // before apply(), so the current project is not touched.
    if (opened.error == ProjectFile::OpenError::unreadable) {
        setErrorMessage(QStringLiteral("Não consegui abrir %1: %2.").arg(fileName, opened.why));
        QStringList list = project_.recentProjects();
        list.removeAll(path);
        project_.setRecentProjects(list);
        QSettings().setValue(QStringLiteral("projetosRecentes"), list);
        return;
    }
    if (opened.error == ProjectFile::OpenError::invalid) {
        setErrorMessage(fileName + QStringLiteral(" não é um projeto válido do Tavrixel."));
        return;
    }
    apply(*opened.state);
    project_.setUrl(url);
    remember(url);
    // Cleared after apply(), so that loading the state does not count as a change by the operator.
    project_.setDirty(false);
    lowerThirds_.setSheetStatus(QString());
    sdi_.setStatus(QStringLiteral("Projeto aberto: ") + ProjectFile::projectName(path));
}

void AppController::revealProjectInFinder()
{
    if (!project_.url().isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(project_.url().toLocalFile()).absolutePath()));
}

bool AppController::writeProjectWithMedia(const QUrl &url, std::function<void(bool)> done)
{
    // The paths that finish at once report through here, so the callback and the return value
    // agree.
    const auto tell = [&done](bool ok) {
        if (done)
            done(ok);
        return ok;
    };
    if (refusedWhileCopying(*this))
        return tell(false);
    auto save = std::make_unique<ProjectSave>(currentState(), url.toLocalFile());
    // With no media the save runs to its end inside this call. Nothing can change meanwhile, hence
    // the false for changedSince.
    if (!save->hasMedia())
        return tell(projectWritten(*this, url, save->run(), false));

    // The copy runs on its worker; this returns now and the save ends when
    // the worker reports back.
    auto *copy = new CopyUnderWay(*this, url, std::move(save), std::move(done));
    copy->progress.total = copy->save->mediaBytes();
    // Set before the worker starts, so refusedWhileCopying() already holds back other project
    // operations.
    underWay = copy;
    copy->save->start(
        [copy](const ProjectFile::Progress &p) {
            copy->progress = p;
            // A total of zero reports 0.0 instead of dividing by zero; 50 of 200 bytes gives 0.25.
            copy->controller.project().setMediaCopyProgress(p.total > 0 ? double(p.done) / double(p.total) : 0.0);
        },
        [copy](const ProjectFile::Written &written) {
            AppController &c = copy->controller;
            // Moved out first, because the callback is called after the copy has been given up for
            // deletion. It runs last, when underWay is null and the project is marked as saved: it
            // may be newProject() or openProject(), which refuse while a copy is under way.
            const std::function<void(bool)> then = std::move(copy->done);
            underWay = nullptr;
            copy->deleteLater();  // its save is still returning from this call
            c.project().setMediaCopyProgress(std::nullopt);
            const bool ok = projectWritten(c, copy->url, written, c.saveGeneration() != copy->generation);
            if (then)
                then(ok);
        });
    project_.setMediaCopyProgress(0.0);
    // False means "not saved yet" here, not a failure; the final answer arrives through the
    // callback. confirmDiscardChanges() relies on this to put off the operation it was asked
    // about.
    return false;
}

std::optional<ProjectFile::Progress> mediaCopyUnderWay(const AppController &controller)
{
    if (underWay && &underWay->controller == &controller)
        return underWay->progress;
    return std::nullopt;
}

// Asks the save to cancel and leaves underWay set, so project operations stay refused until the
// save reports its end.
void cancelMediaCopy(const AppController &controller)
{
    if (underWay && &underWay->controller == &controller)
        underWay->save->cancel();
}

bool refusedWhileCopying(AppController &controller)
{
    if (!mediaCopyUnderWay(controller))
        return false;
    controller.sdi().setStatus(kWaitForCopy);
    return true;
}

// Unlike a cancel, this drops the copy at once. The destructor clears underWay and the done
// callback is not called, so an operation waiting for the save does not resume.
bool abandonMediaCopy(AppController &controller)
{
    if (!underWay || &underWay->controller != &controller)
        return false;
    delete underWay;
    controller.project().setMediaCopyProgress(std::nullopt);
    return true;
}

} // namespace tvx
