#pragma once

#include "core/Generation.h"
#include "core/Scheduler.h"

#include <functional>

// Turns a burst of save requests into one write, `delay` seconds after the
// last request. A generation, not a timer, decides: each request voids the
// pending one, and nothing has to be cancelled.
namespace tvx {

class SaveCoalescer final {
public:
    SaveCoalescer(Scheduler &scheduler, QObject *guard, std::function<void()> write, double delay = 0.5)
        : scheduler_(scheduler), guard_(guard), write_(std::move(write)), delay_(delay) {}

    void request();
    // Makes every pending request do nothing (used before writing at once).
    void cancelPending() { pending_.voidAll(); }
    int generation() const { return int(pending_.count()); }

private:
    Scheduler &scheduler_;
    QObject *guard_;
    std::function<void()> write_;
    double delay_;
    Generation pending_;
};

} // namespace tvx
