/*
 * Frames the application's content and shows the controller's error message in a single alert. The
 * errorMessageChanged signal and showEvent both lead to showError, which reads the message afresh,
 * so one set while the window is hidden isn't lost. Closing the alert clears the message in the
 * controller, and a cleared message closes the alert.
 */
#include "window/MainWindow.h"

#include "controller/AppController.h"
#include "window/ContentView.h"
#include "window/MediaCopyDialog.h"

#include <QCloseEvent>
#include <QMessageBox>

namespace tvx {

MainWindow::MainWindow(AppController &controller, ViewSettings &settings, std::function<bool()> quitRequest,
                       QWidget *parent)
    : QMainWindow(parent), controller_(controller), quitRequest_(std::move(quitRequest))
{
    setMinimumSize(1440, 860);
    content_ = new ContentView(controller, settings);
    setCentralWidget(content_);
    connect(&controller_.project(), &ProjectState::changed, this, &MainWindow::updateTitle);
    connect(&controller_, &AppController::errorMessageChanged, this, &MainWindow::showError);
    mediaCopy_ = new MediaCopyDialog(controller_.projectController(), this);
    updateTitle();
}

void MainWindow::updateTitle() { setWindowTitle(controller_.projectController().projectTitle()); }

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A message set during start-up (an unreadable state file) waits for the window.
    showError();
}

void MainWindow::showError()
{
    const std::optional<QString> message = controller_.errorMessage();
    if (!message) {
        if (alert_)
            alert_->close();
        return;
    }
    if (!isVisible())
        return;
    // A second error while the alert is open replaces its text, so alerts never pile up.
    if (alert_) {
        alert_->setInformativeText(*message);
        return;
    }
    alert_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Atenção"), QStringLiteral("Atenção"),
                             QMessageBox::Ok, this);
    alert_->setInformativeText(*message);
    alert_->setAttribute(Qt::WA_DeleteOnClose);
    // A warning never holds the show: the window behind it stays in use.
    alert_->setWindowModality(Qt::NonModal);
    connect(alert_, &QMessageBox::finished, this, [this] {
        // Cleared before the controller is told: if that announces a change, showError runs again,
        // finds neither message nor alert, and returns.
        alert_ = nullptr;
        controller_.setErrorMessage(std::nullopt);
    });
    alert_->show();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // With no `quitRequest` the window closes unasked; a false answer ignores the event and keeps
    // it open.
    if (quitRequest_ && !quitRequest_()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace tvx
