// Project files on the controller: new, open and save with the media folder.

#include "controller/AppController.h"

#include "core/MediaCopy.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace tvx {

namespace {
// The one project save whose media are being copied; it lives on the stack of
// writeProjectWithMedia, on the main thread.
struct CopyUnderWay {
    const AppController *controller;
    std::atomic<bool> cancel{false};
    ProjectFile::Progress progress;
};
CopyUnderWay *underWay = nullptr;
} // namespace

void AppController::newProject()
{
    if (underWay || !confirmDiscardChanges())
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
    QSettings().remove(QStringLiteral("ultimoProjeto"));
    project_.setDirty(false);
}

void AppController::openProjectPanel()
{
    if (underWay || !confirmDiscardChanges())
        return;
    const QString path = QFileDialog::getOpenFileName(
        QApplication::activeWindow(), QStringLiteral("Abrir projeto do Tavrixel"), QString(),
        QStringLiteral("Projeto do Tavrixel (*.%1);;JSON (*.json)").arg(ProjectFile::extension));
    if (!path.isEmpty())
        openProject(QUrl::fromLocalFile(path), false);
}

void AppController::openProject(const QUrl &url, bool askFirst)
{
    if (underWay || (askFirst && !confirmDiscardChanges()))
        return;
    const QString path = url.toLocalFile();
    const QString fileName = QFileInfo(path).fileName();
    const ProjectFile::Opened opened = ProjectFile::read(path);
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
    project_.setDirty(false);
    lowerThirds_.setSheetStatus(QString());
    sdi_.setStatus(QStringLiteral("Projeto aberto: ") + ProjectFile::projectName(path));
}

void AppController::revealProjectInFinder()
{
    if (!project_.url().isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(project_.url().toLocalFile()).absolutePath()));
}

bool AppController::writeProjectWithMedia(const QUrl &url)
{
    // Events run during the copy; a second save must not start inside it.
    if (underWay)
        return false;
    const QString path = url.toLocalFile();
    CopyUnderWay copy{this};
    underWay = &copy;
    const ProjectFile::Written written = ProjectFile::write(
        currentState(), path,
        [this, &copy](const ProjectFile::Progress &p) {
            copy.progress = p;
            project_.setMediaCopyProgress(p.total > 0 ? double(p.done) / double(p.total) : 0.0);
        },
        &copy.cancel);
    underWay = nullptr;
    project_.setMediaCopyProgress(std::nullopt);
    if (!written.ok) {
        setErrorMessage(written.error);
        return false;
    }
    project_.setUrl(url);
    remember(url);
    project_.setDirty(false);
    sdi_.setStatus(QStringLiteral("Projeto salvo: ") + ProjectFile::projectName(path));
    if (!written.failed.isEmpty())
        setErrorMessage(QStringLiteral("Projeto salvo, mas não consegui copiar: ") + written.failed.join(", ") + ".");
    return true;
}

std::optional<ProjectFile::Progress> mediaCopyUnderWay(const AppController &controller)
{
    if (underWay && underWay->controller == &controller)
        return underWay->progress;
    return std::nullopt;
}

void cancelMediaCopy(const AppController &controller)
{
    if (underWay && underWay->controller == &controller)
        underWay->cancel = true;
}

} // namespace tvx
