// Project files: the recent list, the window title, the discard question and
// saving; opening and the media folder are in ProjectController+Files.cpp.
#include "controller/ProjectController.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QThread>

namespace tvx {

namespace {
constexpr QLatin1StringView kRecentKey("projetosRecentes");
constexpr QLatin1StringView kLastKey("ultimoProjeto");

QString projectName(const QUrl &url) { return QFileInfo(url.toLocalFile()).completeBaseName(); }
} // namespace

ProjectController::ProjectController(const DomainServices &services, ShowAccess show, QObject *parent)
    : QObject(parent), services_(services), show_(std::move(show))
{
}

void ProjectController::loadProjectPrefs()
{
    QSettings settings;
    state_.setRecentProjects(settings.value(kRecentKey).toStringList());
    const QString last = settings.value(kLastKey).toString();
    // Only remembered as the open project; the working state comes from the
    // state file.
    if (!last.isEmpty() && QFileInfo::exists(last))
        state_.setUrl(QUrl::fromLocalFile(last));
    removeStalePartials(QStringList(state_.recentProjects()) << last);
}

// A folder on a slow or sleeping disk must not hold the window back.
void ProjectController::removeStalePartials(const QStringList &projects)
{
    QPointer<ProjectController> self(this);
    QThread *worker = QThread::create([self, projects] {
        const int removed = ProjectFile::removeStalePartials(projects);
        QMetaObject::invokeMethod(qApp, [self, removed] {
            if (self)
                emit self->stalePartialsRemoved(removed);
        }, Qt::QueuedConnection);
    });
    worker->setObjectName(QStringLiteral("tavrixel.parciais"));
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start(QThread::LowPriority);
}

QString ProjectController::projectTitle() const
{
    const QString name = state_.url().isEmpty() ? QStringLiteral("Sem projeto") : projectName(state_.url());
    const bool mark = state_.dirty() && !state_.url().isEmpty();
    return QStringLiteral("Tavrixel — ") + name + (mark ? QStringLiteral(" •") : QString());
}

bool ProjectController::confirmDiscardChanges(std::function<void()> resume)
{
    if (refusedWhileCopying())
        return false;
    // Changes without an open project live on in the state file.
    if (!state_.dirty() || state_.url().isEmpty())
        return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tavrixel"),
                    QStringLiteral("Salvar as alterações em \"%1\"?").arg(projectName(state_.url())),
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
    const bool saved = state_.url().isEmpty() ? saveProjectAs(then) : writeProject(state_.url(), then);
    *later = true;
    return saved;
}

bool ProjectController::writeProject(const QUrl &url, std::function<void(bool)> done)
{
    return writeProjectWithMedia(url, std::move(done));
}

bool ProjectController::saveProjectAs(std::function<void(bool)> done)
{
    if (refusedWhileCopying()) {
        if (done)
            done(false);
        return false;
    }
    const QString proposed =
        (state_.url().isEmpty() ? QStringLiteral("Meu evento") : projectName(state_.url())) + ".tavrixel";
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

void ProjectController::remember(const QUrl &url)
{
    const QString path = url.toLocalFile();
    QStringList list = state_.recentProjects();
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > 10)
        list.removeLast();
    state_.setRecentProjects(list);
    QSettings settings;
    settings.setValue(kRecentKey, list);
    settings.setValue(kLastKey, path);
}

} // namespace tvx
