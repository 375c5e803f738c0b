// Project files: new, open and save with the media folder.

#include "controller/ProjectController.h"

#include "core/show/ProjectSave.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace tvx {

// The one project save whose media are being copied. A child of its
// controller, so a controller that goes first takes the copy with it.
struct ProjectController::CopyUnderWay final : QObject {
    CopyUnderWay(ProjectController &c, const QUrl &target, std::unique_ptr<ProjectSave> s, std::function<void(bool)> d)
        : QObject(&c), controller(c), url(target), save(std::move(s)), done(std::move(d)),
          generation(c.show_.saveGeneration())
    {
    }
    ProjectController &controller;
    QUrl url;
    std::unique_ptr<ProjectSave> save;
    std::function<void(bool)> done;
    int generation;  // the show's save requests when the snapshot was taken
    // The last figures the copy reported, kept here so that mediaCopyUnderWay can answer between
    // two reports.
    ProjectFile::Progress progress;
};

// A copy still running goes with this controller, as its child: it never
// reaches back into the controller as it goes.
ProjectController::~ProjectController() = default;

namespace {
// Allocated once and never deleted, so no destructor runs for it at exit.
const QString &kWaitForCopy =
    *new QString(QStringLiteral("Aguarde: as mídias do projeto ainda estão sendo copiadas."));
} // namespace

// Both kinds of save end here, with or without media. A failed write leaves the url, the recent
// list and the dirty mark as they were.
bool ProjectController::written(const QUrl &url, const ProjectFile::Written &result, bool changedSince)
{
    if (!result.ok) {
        services_.setErrorMessage(result.error);
        return false;
    }
    state_.setUrl(url);
    remember(url);
    // A change made while the media were copied is not in the project.
    if (!changedSince)
        state_.setDirty(false);
    show_.setStatus(QStringLiteral("Projeto salvo: ") + ProjectFile::projectName(url.toLocalFile()));
    // Media that could not be copied do not fail the save: the operator sees the names, and the
    // result is still true.
    if (!result.failed.isEmpty())
        services_.setErrorMessage(QStringLiteral("Projeto salvo, mas não consegui copiar: ") + result.failed.join(", ")
                                  + ".");
    return true;
}

void ProjectController::newProject()
{
    // When the answer starts a media copy, the question returns false and this runs again after
    // the save. Changes made during the copy keep the project dirty, so the second run asks again.
    if (refusedWhileCopying() || !confirmDiscardChanges([this] { newProject(); }))
        return;
    const SavedState state = show_.emptyShow();
    show_.clearAll();
    show_.apply(state);
    state_.setUrl(QUrl());
    QSettings().remove(QStringLiteral("ultimoProjeto"));
    // Cleared after the show has entered, so a dirty mark set on the way in does not stay.
    state_.setDirty(false);
}

void ProjectController::openProjectPanel()
{
    if (refusedWhileCopying() || !confirmDiscardChanges([this] { openProjectPanel(); }))
        return;
    const QString path = QFileDialog::getOpenFileName(
        QApplication::activeWindow(), QStringLiteral("Abrir projeto do Tavrixel"), QString(),
        QStringLiteral("Projeto do Tavrixel (*.%1);;JSON (*.json)").arg(ProjectFile::extension));
    // The question was answered above, so openProject must not ask it twice.
    if (!path.isEmpty())
        openProject(QUrl::fromLocalFile(path), false);
}

void ProjectController::openProject(const QUrl &url, bool askFirst)
{
    if (refusedWhileCopying() || (askFirst && !confirmDiscardChanges([this, url] { openProject(url, true); })))
        return;
    const QString path = url.toLocalFile();
    const QString fileName = QFileInfo(path).fileName();
    const ProjectFile::Opened file = ProjectFile::read(path);
    // Only a file that cannot be read leaves the recent list; one with wrong content keeps its
    // entry.
    if (file.error == ProjectFile::OpenError::unreadable) {
        services_.setErrorMessage(QStringLiteral("Não consegui abrir %1: %2.").arg(fileName, file.why));
        QStringList list = state_.recentProjects();
        list.removeAll(path);
        state_.setRecentProjects(list);
        QSettings().setValue(QStringLiteral("projetosRecentes"), list);
        return;
    }
    if (file.error == ProjectFile::OpenError::invalid) {
        services_.setErrorMessage(fileName + QStringLiteral(" não é um projeto válido do Tavrixel."));
        return;
    }
    if (file.error == ProjectFile::OpenError::notAProject) {
        services_.setErrorMessage(QStringLiteral("Não abri %1: %2.").arg(fileName, file.why));
        return;
    }
    // The state is dereferenced only here, after each of the three errors has returned.
    show_.apply(*file.state);
    state_.setUrl(url);
    remember(url);
    state_.setDirty(false);
    emit opened();
    show_.setStatus(QStringLiteral("Projeto aberto: ") + ProjectFile::projectName(path));
}

void ProjectController::revealProjectInFinder()
{
    if (!state_.url().isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(state_.url().toLocalFile()).absolutePath()));
}

bool ProjectController::writeProjectWithMedia(const QUrl &url, std::function<void(bool)> done)
{
    // Holds done by reference, so it may be used only until done is moved into the copy below.
    const auto tell = [&done](bool ok) {
        if (done)
            done(ok);
        return ok;
    };
    if (refusedWhileCopying())
        return tell(false);
    // The snapshot is taken now: what the operator changes during the copy is not in this save.
    auto save = std::make_unique<ProjectSave>(show_.current(), url.toLocalFile());
    // Without media the save runs to its end inside this call, so changedSince is simply false.
    if (!save->hasMedia())
        return tell(written(url, save->run(), false));

    // The copy runs on its worker; this returns now and the save ends when
    // the worker reports back.
    auto *copy = new CopyUnderWay(*this, url, std::move(save), std::move(done));
    // Set before the start, so the total is known before the first report.
    copy->progress.total = copy->save->mediaBytes();
    copy_ = copy;
    copy->save->start(
        [copy](const ProjectFile::Progress &p) {
            copy->progress = p;
            // 50 of 200 bytes give 0.25; a total of zero gives 0.0 instead of a division by zero.
            copy->controller.state_.setMediaCopyProgress(p.total > 0 ? double(p.done) / double(p.total) : 0.0);
        },
        [copy](const ProjectFile::Written &result) {
            ProjectController &c = copy->controller;
            // The callback is taken out and copy_ cleared before it is called: a resumed operation
            // such as newProject would otherwise be refused as still copying.
            const std::function<void(bool)> then = std::move(copy->done);
            c.copy_ = nullptr;
            copy->deleteLater();  // its save is still returning from this call
            c.state_.setMediaCopyProgress(std::nullopt);
            // With generation 7 at the snapshot and 8 now, the show has changed and the project
            // stays dirty.
            const bool ok = c.written(copy->url, result, c.show_.saveGeneration() != copy->generation);
            if (then)
                then(ok);
        });
    state_.setMediaCopyProgress(0.0);
    // False here means not written yet, not failed; done brings the result.
    return false;
}

std::optional<ProjectFile::Progress> ProjectController::mediaCopyUnderWay() const
{
    if (copy_)
        return copy_->progress;
    return std::nullopt;
}

void ProjectController::cancelMediaCopy()
{
    // copy_ stays set until the save reports its end, so other operations are refused until then.
    if (copy_)
        copy_->save->cancel();
}

bool ProjectController::refusedWhileCopying()
{
    if (!copy_)
        return false;
    show_.setStatus(kWaitForCopy);
    return true;
}

bool ProjectController::abandonMediaCopy()
{
    if (!copy_)
        return false;
    // The pointer is emptied before the delete runs, so copy_ never points at a half-destroyed
    // copy.
    delete std::exchange(copy_, nullptr);
    state_.setMediaCopyProgress(std::nullopt);
    return true;
}

} // namespace tvx
