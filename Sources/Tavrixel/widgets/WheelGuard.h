#pragma once

#include <QObject>

class QWidget;

namespace tvx {

// The mouse wheel changes a slider, spin box or pop-up only while it has
// keyboard focus; otherwise the wheel goes on to what holds it, so a page
// scrolls instead of a value changing under the pointer. Scroll bars are
// left alone.
class WheelGuard final : public QObject {
    Q_OBJECT
public:
    // Guards one control (and stops the wheel from giving it focus).
    static void guard(QWidget *control);
    // Guards every slider, spin box and pop-up of the application, made now
    // or later.
    static void guardApplication();

    // Whether a wheel over `w` would change a value it does not have focus for.
    static bool shouldPass(QWidget *w);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static WheelGuard &shared();
};

} // namespace tvx
