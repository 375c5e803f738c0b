#include "window/DialogKeeper.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace tvx {

namespace {

bool isDialogWindow(QObject *o)
{
    auto *dialog = qobject_cast<QDialog *>(o);
    return dialog && dialog->isWindow();
}

QWidget *openDialog(QWidget *except)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != except && w->isVisible() && isDialogWindow(w))
            return w;
    return nullptr;
}

} // namespace

DialogKeeper::DialogKeeper(QWidget *mainWindow, QObject *parent) : QObject(parent), main_(mainWindow)
{
    qApp->installEventFilter(this);
}

bool DialogKeeper::eventFilter(QObject *watched, QEvent *event)
{
    // The main window can be activated after a dialog came up (its own
    // mapping ends later): the dialog comes back in front.
    if (event->type() == QEvent::WindowActivate && watched == main_.data())
        if (QWidget *dialog = openDialog(nullptr))
            bringForward(dialog);
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && isDialogWindow(watched)) {
        auto *dialog = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show)
            bringForward(dialog);
        else
            QTimer::singleShot(0, this, [this, dialog] {
                if (!openDialog(dialog))
                    giveBackKeyboard();
            });
    }
    return false;
}

// The show event comes before the dialog is mapped: the transient parent set
// now goes with the mapping; raising waits until the mapping is done.
void DialogKeeper::bringForward(QWidget *dialog)
{
    if (main_ && dialog != main_ && dialog->windowHandle() && main_->windowHandle() &&
        !dialog->windowHandle()->transientParent())
        dialog->windowHandle()->setTransientParent(main_->windowHandle());
    QPointer<QWidget> shown(dialog);
    QTimer::singleShot(0, this, [shown] {
        if (!shown || !shown->isVisible())
            return;
        shown->raise();
        shown->activateWindow();
    });
}

void DialogKeeper::giveBackKeyboard()
{
    if (!main_ || !main_->isVisible() || QApplication::activeModalWidget())
        return;
    main_->raise();
    main_->activateWindow();
}

} // namespace tvx
