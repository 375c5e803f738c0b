#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>

#include <QMessageBox>

namespace tvx {

class AppController;
class ContentView;
class MediaCopyDialog;
class ViewSettings;

// The one main window: at least 1440 x 860, titled after the open project,
// showing every failed action in an "Atenção" alert. Closing it quits, after
// the questions of `quitRequest`; when they cancel, the window stays open.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppController &controller, ViewSettings &settings, std::function<bool()> quitRequest,
               QWidget *parent = nullptr);

    // The alert now showing the controller's error message, if any.
    QMessageBox *errorAlert() const { return alert_; }
    MediaCopyDialog *mediaCopyDialog() const { return mediaCopy_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateTitle();
    void showError();

    AppController &controller_;
    std::function<bool()> quitRequest_;
    ContentView *content_ = nullptr;
    QPointer<QMessageBox> alert_;
    MediaCopyDialog *mediaCopy_ = nullptr;
};

} // namespace tvx
