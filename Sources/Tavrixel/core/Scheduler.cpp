#include "core/Scheduler.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tvx {

Scheduler &Scheduler::main()
{
    static QtScheduler scheduler;
    return scheduler;
}

void Scheduler::after(double seconds, QObject *guard, Ticket ticket, std::function<void()> work)
{
    after(seconds, guard, [ticket = std::move(ticket), work = std::move(work)] {
        if (ticket.current())
            work();
    });
}

void QtScheduler::after(double seconds, QObject *guard, std::function<void()> work)
{
    // A delay beyond what a timer holds (a countdown moved years ahead) waits
    // as long as a timer can, instead of wrapping round to "now".
    const double ms = std::isnan(seconds) ? 0.0 : std::clamp(seconds * 1000.0, 0.0, double(std::numeric_limits<int>::max()));
    QTimer::singleShot(int(std::lround(ms)), guard, std::move(work));
}

void ManualScheduler::after(double seconds, QObject *guard, std::function<void()> work)
{
    items_.push_back({now_ + std::max(0.0, seconds), nextOrder_++, guard != nullptr, guard, std::move(work)});
}

void ManualScheduler::advance(double seconds)
{
    const double end = now_ + seconds;
    for (;;) {
        auto next = std::min_element(items_.begin(), items_.end(), [](const Item &a, const Item &b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        // A little slack, so ten steps of 0.1 s reach a deadline 1.0 s away.
        if (next == items_.end() || next->due > end + 1e-9)
            break;
        Item item = std::move(*next);
        items_.erase(next);
        now_ = std::max(now_, item.due);
        if (!item.guarded || item.guard)
            item.work();
    }
    now_ = end;
}

} // namespace tvx
