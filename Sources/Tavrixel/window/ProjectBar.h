#pragma once

#include "widgets/ElidedLabel.h"

#include <QFrame>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace tvx {

class ProjectController;

// The first block of the left rail: which project is open, whether it has
// unsaved changes, and the project commands of the file menu.
class ProjectBar final : public QFrame {
    Q_OBJECT
public:
    explicit ProjectBar(ProjectController &controller, QWidget *parent = nullptr);

    ElidedLabel *titleLabel() const { return title_; }
    ElidedLabel *statusLabel() const { return status_; }
    QToolButton *projectsButton() const { return projects_; }
    QMenu *projectsMenu() const { return menu_; }
    QPushButton *saveButton() const { return save_; }

private:
    void refresh();
    void fillMenu();

    ProjectController &c_;
    ElidedLabel *title_ = nullptr;
    ElidedLabel *status_ = nullptr;
    QToolButton *projects_ = nullptr;
    QMenu *menu_ = nullptr;
    QPushButton *save_ = nullptr;
};

} // namespace tvx
