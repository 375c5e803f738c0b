#include "core/ExitWork.h"

#include <map>
#include <mutex>

#include <unistd.h>

namespace tvx::exitwork {

namespace {

// Never destroyed: it is read while static objects die.
struct Works {
    std::mutex lock;
    std::map<Ticket, std::function<void()>> added; // guarded by lock
    std::function<void()> last;                     // guarded by lock
    Ticket next = 0;                                // guarded by lock

    static Works &all()
    {
        static auto *works = new Works;
        return *works;
    }
};

// Lives on the main thread: its end comes first when that thread calls exit
// (the objects of a thread end before any static one), and after main's own
// objects when main returns (they have removed their works by then).
struct RunAtExit {
    ~RunAtExit()
    {
        Works &works = Works::all();
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard guard(works.lock);
                if (works.added.empty())
                    break;
                const auto newest = std::prev(works.added.end());
                work = std::move(newest->second);
                works.added.erase(newest);
            }
            work();
        }
        std::function<void()> last;
        {
            std::lock_guard guard(works.lock);
            last = std::move(works.last);
        }
        if (last)
            last();
    }
};

bool armed()
{
    if (gettid() != getpid())
        return false;
    static thread_local RunAtExit run;
    (void)&run;
    return true;
}

} // namespace

Ticket add(std::function<void()> work)
{
    if (!armed())
        return 0;
    Works &works = Works::all();
    std::lock_guard guard(works.lock);
    works.added.emplace(++works.next, std::move(work));
    return works.next;
}

void remove(Ticket ticket)
{
    Works &works = Works::all();
    std::lock_guard guard(works.lock);
    works.added.erase(ticket);
}

void runLast(std::function<void()> work)
{
    if (!armed())
        return;
    Works &works = Works::all();
    std::lock_guard guard(works.lock);
    works.last = std::move(work);
}

} // namespace tvx::exitwork
