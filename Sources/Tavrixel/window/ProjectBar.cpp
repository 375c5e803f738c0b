/*
 * Shows the open project's name and save state, and passes the user's commands to the project
 * controller. The bar keeps no copy of the project: refresh() reads the controller's state on each
 * change signal, and fillMenu() reads it when the menu is about to open. Commands go the other
 * way, and no handler here touches the labels itself. The controller is held by reference, so it
 * must outlive the bar.
 */
#include "window/ProjectBar.h"

#include "controller/ProjectController.h"
#include "widgets/Symbols.h"
#include "widgets/Tally.h"
#include "widgets/ViewStyle.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tvx {

namespace {
// Drops the folder and the last suffix alone: "/a/show.v2.abc" gives "show.v2".
QString projectName(const QString &path) { return QFileInfo(path).completeBaseName(); }
} // namespace

ProjectBar::ProjectBar(ProjectController &controller, QWidget *parent) : QFrame(parent), c_(controller)
{
    setObjectName(QStringLiteral("projectBar"));
    // Selecting by object name keeps the fill and the rounded corners on the bar itself instead of
    // spreading to its child widgets.
    setStyleSheet(QStringLiteral("#projectBar { background: rgba(128,128,128,20); border-radius: 8px; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    auto *folder = new QLabel;
    folder->setPixmap(symbol(QStringLiteral("folder.fill"), secondaryLabel(this, 1.0)).pixmap(18, 18));
    row->addWidget(folder);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    title_ = new ElidedLabel;
    QFont headline = title_->font();
    headline.setBold(true);
    title_->setFont(headline);
    status_ = new ElidedLabel;
    status_->setFont(view::captionFont());
    // The rail is narrow: long names and the hint wrap rather than widen it,
    // and stop at two lines each so the live card below keeps its room.
    title_->setMaxLines(2);
    status_->setMaxLines(2);
    texts->addWidget(title_);
    texts->addWidget(status_);
    row->addLayout(texts, 1);

    projects_ = new QToolButton;
    projects_->setText(QStringLiteral("Projetos"));
    projects_->setIcon(symbol(QStringLiteral("tray.full")));
    projects_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    projects_->setPopupMode(QToolButton::InstantPopup);
    menu_ = new QMenu(projects_);
    projects_->setMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, &ProjectBar::fillMenu);
    row->addWidget(projects_);

    const QString saveKeys = QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText);
    save_ = new QPushButton(QStringLiteral("Salvar  ") + saveKeys);
    save_->setDefault(true);
    // A project without a file has no address to write to, so saving it asks for one first.
    connect(save_, &QPushButton::clicked, this, [this] {
        if (c_.state().url().isEmpty())
            c_.saveProjectAs();
        else
            c_.writeProject(c_.state().url());
    });
    row->addWidget(save_);

    connect(&c_.state(), &ProjectState::changed, this, &ProjectBar::refresh);
    // The signal tells of later changes, so the present state is drawn once here.
    refresh();
    fillMenu();
}

void ProjectBar::refresh()
{
    const ProjectState &p = c_.state();
    const bool saved = !p.url().isEmpty();
    title_->setFullText(saved ? projectName(p.url().toLocalFile()) : QStringLiteral("Sem projeto salvo"));
    // Counts for a project that has a file; one never saved shows the hint instead, even when it
    // is dirty.
    const bool unsaved = saved && p.dirty();
    status_->setFullText(!saved   ? QStringLiteral("Salve para reutilizar em eventos recorrentes")
                         : unsaved ? QStringLiteral("Alterações não salvas")
                                   : QStringLiteral("Salvo"));
    // Starts again from the bar's own palette, so the orange of an earlier unsaved state does not
    // linger after saving.
    status_->setPalette(palette());
    if (unsaved) {
        QPalette orange = status_->palette();
        orange.setColor(QPalette::WindowText, QColor(255, 149, 0));
        status_->setPalette(orange);
    } else {
        view::setSecondary(status_);
    }
    // Without a file there is something to save even when nothing is dirty.
    save_->setEnabled(!saved || p.dirty());
}

// Built afresh as it opens, so it lists the recent projects of the moment.
void ProjectBar::fillMenu()
{
    // Deletes the actions the menu owns, so entries do not pile up from one opening to the next.
    menu_->clear();
    menu_->addAction(QStringLiteral("Novo projeto"), this, [this] { c_.newProject(); });
    menu_->addAction(QStringLiteral("Abrir projeto…"), this, [this] { c_.openProjectPanel(); });
    const QStringList recent = c_.state().recentProjects();
    if (!recent.isEmpty()) {
        menu_->addSeparator();
        // Each action captures its path by value, because this list is gone by the time an entry
        // is clicked.
        for (const QString &path : recent)
            menu_->addAction(projectName(path), this,
                             [this, path] { c_.openProject(QUrl::fromLocalFile(path), true); });
    }
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Salvar como…"), this, [this] { c_.saveProjectAs(); });
    QAction *reveal = menu_->addAction(QStringLiteral("Mostrar na pasta"), this,
                                       [this] { c_.revealProjectInFinder(); });
    reveal->setEnabled(!c_.state().url().isEmpty());
}

} // namespace tvx
