#pragma once

#include <QtGlobal>

#include <memory>

// What a group of delayed actions (the lower third's auto-out, a panel
// waiting for the previous one to leave, a coalesced save…) was scheduled
// under. An operation that makes them stale voids the group's generation;
// each delayed action holds the ticket it was scheduled with and runs only
// while that ticket is current. Scheduling through
// `Scheduler::after(seconds, guard, ticket, work)` does the check, so no
// action can forget it. A ticket outliving its generation is simply void.
// Main thread: voiding and checking happen there; a ticket may be carried
// through another thread on its way back.
namespace tvx {

class Generation;

class Ticket final {
public:
    Ticket() = default; // never current

    bool current() const
    {
        const std::shared_ptr<const quint64> count = count_.lock();
        return count && *count == seen_;
    }

private:
    friend class Generation;
    Ticket(std::weak_ptr<const quint64> count, quint64 seen) : count_(std::move(count)), seen_(seen) {}

    std::weak_ptr<const quint64> count_;
    quint64 seen_ = 0;
};

class Generation final {
public:
    Generation() = default;
    Generation(const Generation &) = delete;
    Generation &operator=(const Generation &) = delete;

    // Makes every ticket handed out so far void.
    void voidAll() { ++*count_; }
    Ticket ticket() const { return Ticket(count_, *count_); }
    // An operation that starts anew: voids what came before, then takes its own ticket.
    Ticket renew()
    {
        voidAll();
        return ticket();
    }
    // How many times it was voided (for tests and logs).
    quint64 count() const { return *count_; }

private:
    std::shared_ptr<quint64> count_ = std::make_shared<quint64>(0);
};

} // namespace tvx
