// Project files: the recent list, the window title, the discard question and
// saving; opening and the media folder are in AppController+ProjectFiles.cpp.
#include "controller/AppController.h"

#include "core/MediaCopy.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

namespace tvx {

namespace {
const QString kRecentKey = QStringLiteral("projetosRecentes");
const QString kLastKey = QStringLiteral("ultimoProjeto");

QString projectName(const QUrl &url) { return QFileInfo(url.toLocalFile()).completeBaseName(); }
} // namespace

void AppController::loadProjectPrefs()
{
    QSettings settings;
    project_.setRecentProjects(settings.value(kRecentKey).toStringList());
    const QString last = settings.value(kLastKey).toString();
    // Only remembered as the open project; the working state comes from the
    // state file.
    if (!last.isEmpty() && QFileInfo::exists(last))
        project_.setUrl(QUrl::fromLocalFile(last));
}

QString AppController::projectTitle() const
{
    const QString name = project_.url().isEmpty() ? QStringLiteral("Sem projeto") : projectName(project_.url());
    const bool mark = project_.dirty() && !project_.url().isEmpty();
    return QStringLiteral("Tavrixel — ") + name + (mark ? QStringLiteral(" •") : QString());
}

bool AppController::confirmDiscardChanges(std::function<void()> resume)
{
    if (refusedWhileCopying(*this))
        return false;
    // Changes without an open project live on in the state file.
    if (!project_.dirty() || project_.url().isEmpty())
        return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tavrixel"),
                    QStringLiteral("Salvar as alterações em \"%1\"?").arg(projectName(project_.url())),
                    QMessageBox::NoButton, QApplication::activeWindow());
    box.setInformativeText(QStringLiteral(
        "Se não salvar, as alterações feitas desde a última gravação deste projeto serão perdidas."));
    // One role for all three keeps them in this order on every desktop.
    QPushButton *saveButton = box.addButton(QStringLiteral("Salvar"), QMessageBox::ActionRole);
    QPushButton *discard = box.addButton(QStringLiteral("Não salvar"), QMessageBox::ActionRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::ActionRole);
    box.setDefaultButton(saveButton);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() != saveButton)
        return box.clickedButton() == discard;
    // A save that copies media ends later: the operation asked for goes on
    // then, when the project was saved.
    auto later = std::make_shared<bool>(false);
    const auto then = [later, resume](bool ok) {
        if (ok && *later && resume)
            resume();
    };
    const bool saved = project_.url().isEmpty() ? saveProjectAs(then) : writeProject(project_.url(), then);
    *later = true;
    return saved;
}

bool AppController::writeProject(const QUrl &url, std::function<void(bool)> done)
{
    return writeProjectWithMedia(url, std::move(done));
}

bool AppController::saveProjectAs(std::function<void(bool)> done)
{
    if (refusedWhileCopying(*this)) {
        if (done)
            done(false);
        return false;
    }
    const QString proposed =
        (project_.url().isEmpty() ? QStringLiteral("Meu evento") : projectName(project_.url())) + ".tavrixel";
    QString path = QFileDialog::getSaveFileName(
        QApplication::activeWindow(),
        QStringLiteral("As mídias usadas serão copiadas para uma pasta \"– mídias\" ao lado do projeto."), proposed,
        QStringLiteral("Projeto do Tavrixel (*.tavrixel)"));
    if (path.isEmpty()) {
        if (done)
            done(false);
        return false;
    }
    if (QFileInfo(path).suffix().toLower() != QStringLiteral("tavrixel"))
        path += QStringLiteral(".tavrixel");
    return writeProject(QUrl::fromLocalFile(path), std::move(done));
}

void AppController::remember(const QUrl &url)
{
    const QString path = url.toLocalFile();
    QStringList list = project_.recentProjects();
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > 10)
        list.removeLast();
    project_.setRecentProjects(list);
    QSettings settings;
    settings.setValue(kRecentKey, list);
    settings.setValue(kLastKey, path);
}

void AppController::checkLinkedSheet() { checkLinkedSheetStep(); }

} // namespace tvx
