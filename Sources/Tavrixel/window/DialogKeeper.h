#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace tvx {

// Keeps every dialog of the application in front of the main window, even
// on a desktop with no window manager: a dialog that comes up is made
// transient for the main window (when nothing else holds it), then raised
// and given the keyboard once it is on screen, so one opened while the main
// window was still being shown does not end up under it. When the last
// dialog closes, the main window takes the keyboard again, and its
// shortcuts work without a click.
class DialogKeeper final : public QObject {
    Q_OBJECT
public:
    // Watches the whole application for as long as it lives.
    explicit DialogKeeper(QWidget *mainWindow, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bringForward(QWidget *dialog);
    void giveBackKeyboard();

    QPointer<QWidget> main_;
};

} // namespace tvx
