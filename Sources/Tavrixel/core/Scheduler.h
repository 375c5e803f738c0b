#pragma once

#include "core/Generation.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

// Delayed work on the main thread. The controller schedules every delayed
// action (the coalesced save, periodic tasks, the control server's start)
// through one of these, so tests can move time by hand instead of sleeping.
namespace tvx {

class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Runs `work` on the main thread `seconds` from now, unless `guard` (the
    // weak reference to the owner) is gone by then.
    virtual void after(double seconds, QObject *guard, std::function<void()> work) = 0;
    // As above, and only while `ticket` is still current: an operation that
    // voided its group since then has cancelled it.
    void after(double seconds, QObject *guard, Ticket ticket, std::function<void()> work);

    // The real one: a single-shot Qt timer on the main thread.
    static Scheduler &main();
};

class QtScheduler final : public Scheduler {
public:
    using Scheduler::after;
    void after(double seconds, QObject *guard, std::function<void()> work) override;
};

// Time moves only when told; due work runs in order of due time, then of
// scheduling. For tests.
class ManualScheduler final : public Scheduler {
public:
    using Scheduler::after;
    void after(double seconds, QObject *guard, std::function<void()> work) override;
    // Moves time forward, running everything that falls due on the way
    // (also work scheduled by work that ran).
    void advance(double seconds);
    double now() const { return now_; }
    int pending() const { return int(items_.size()); }

private:
    struct Item {
        double due;
        quint64 order;
        bool guarded;
        QPointer<QObject> guard;
        std::function<void()> work;
    };
    double now_ = 0;
    quint64 nextOrder_ = 0;
    std::vector<Item> items_;
};

} // namespace tvx
