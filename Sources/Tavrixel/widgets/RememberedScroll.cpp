#include "widgets/RememberedScroll.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QSettings>

#include <memory>

namespace tvx {

void rememberScroll(QAbstractScrollArea *scroll, const QString &key)
{
    QScrollBar *bar = scroll->verticalScrollBar();
    auto pending = std::make_shared<int>(QSettings().value(key, 0).toInt());
    QObject::connect(bar, &QScrollBar::rangeChanged, scroll, [bar, pending](int, int max) {
        if (*pending > 0 && max >= *pending) {
            bar->setValue(*pending);
            *pending = 0;
        }
    });
    QObject::connect(bar, &QScrollBar::valueChanged, scroll, [key, pending](int value) {
        // Until the stored place is back, the moves are the layout's own.
        if (*pending > 0)
            return;
        QSettings().setValue(key, value);
    });
}

} // namespace tvx
