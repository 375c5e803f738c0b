#include "widgets/WheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace tvx {

namespace {

bool isGuardedKind(const QWidget *w)
{
    if (qobject_cast<const QScrollBar *>(w))
        return false;
    return qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
           || qobject_cast<const QComboBox *>(w);
}

// A wheel-focus control would take focus from the wheel itself, before any
// filter sees the event; a click or Tab still focuses it.
void refuseWheelFocus(QWidget *w)
{
    if (w->focusPolicy() == Qt::WheelFocus)
        w->setFocusPolicy(Qt::StrongFocus);
}

// Hands the wheel on, as Qt hands on a wheel nobody took: to each parent in
// turn until one (usually a scroll area) takes it.
void passToParents(QWidget *w, QWheelEvent *wheel)
{
    QPointF at = wheel->position();
    for (QWidget *child = w, *p = w->parentWidget(); p; child = p, p = p->parentWidget()) {
        at = child->mapToParent(at);
        QWheelEvent copy(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                         wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
        copy.setAccepted(false);
        QCoreApplication::sendEvent(p, &copy);
        if (copy.isAccepted() || p->isWindow())
            break;
    }
    wheel->accept();
}

} // namespace

WheelGuard &WheelGuard::shared()
{
    static WheelGuard *guard = new WheelGuard;
    return *guard;
}

void WheelGuard::guard(QWidget *control)
{
    refuseWheelFocus(control);
    control->removeEventFilter(&shared());
    control->installEventFilter(&shared());
}

void WheelGuard::guardApplication()
{
    if (qApp) {
        qApp->removeEventFilter(&shared());
        qApp->installEventFilter(&shared());
    }
}

bool WheelGuard::shouldPass(QWidget *w) { return w && isGuardedKind(w) && !w->hasFocus(); }

bool WheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Polish || event->type() == QEvent::Wheel) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !isGuardedKind(w))
            return false;
        if (event->type() == QEvent::Polish) {
            refuseWheelFocus(w);
            return false;
        }
        if (!w->hasFocus()) {
            passToParents(w, static_cast<QWheelEvent *>(event));
            return true;
        }
    }
    return false;
}

} // namespace tvx
