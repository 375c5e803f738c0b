#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace tvx {

// The mouse wheel changes a control only while it has keyboard focus;
// otherwise it scrolls whatever holds the control.
class FocusWheel final : public QObject {
public:
    static void apply(QWidget *control)
    {
        static FocusWheel &filter = *new FocusWheel;
        control->setFocusPolicy(Qt::StrongFocus);
        control->installEventFilter(&filter);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto *widget = qobject_cast<QWidget *>(object);
        if (widget && !widget->hasFocus()) {
            event->ignore();
            return true;
        }
        return false;
    }
};

} // namespace tvx
