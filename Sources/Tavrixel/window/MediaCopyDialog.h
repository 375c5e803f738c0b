#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tvx {

class ProjectController;

// The media copy of a project being saved: the file, the bytes copied and
// the whole progress, with "Cancelar". Shown only when a copy lasts longer
// than `showAfter`, so a small project saves without a flash.
class MediaCopyDialog final : public QDialog {
    Q_OBJECT
public:
    explicit MediaCopyDialog(ProjectController &controller, QWidget *parent = nullptr, int showAfterMs = 400);

    QString fileText() const;
    QString bytesText() const;
    int permille() const;
    QPushButton *cancelButton() const { return cancel_; }
    void setShowAfter(int ms) { showTimer_.setInterval(ms); }

    void reject() override;

private:
    void follow();

    ProjectController &controller_;
    QLabel *file_ = nullptr;
    QLabel *bytes_ = nullptr;
    QProgressBar *bar_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QTimer showTimer_;
};

} // namespace tvx
