/*
 * Waits for the range to reach the stored position, restores it, then reports moves. The two slots
 * share `pending`; zero means reporting is on.
 */
#include "widgets/RememberedScroll.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <memory>

namespace tvx {

void rememberScroll(QAbstractScrollArea *scroll, int stored, std::function<void(int)> store)
{
    QScrollBar *bar = scroll->verticalScrollBar();
    auto pending = std::make_shared<int>(stored);
    QObject::connect(bar, &QScrollBar::rangeChanged, scroll, [bar, pending](int, int max) {
        if (*pending > 0 && max >= *pending) {
            // Before `pending` is cleared, so the other slot ignores the change this emits.
            bar->setValue(*pending);
            *pending = 0;
        }
    });
    QObject::connect(bar, &QScrollBar::valueChanged, scroll, [store = std::move(store), pending](int value) {
        // Until the stored place is back, the moves are the layout's own.
        if (*pending > 0)
            return;
        store(value);
    });
}

} // namespace tvx
