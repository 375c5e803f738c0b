/*
 * Appends noted calls to one mutex-guarded list; an atomic flag lets note return without locking
 * while recording is off.
 */
#include "core/CallTrace.h"

#include <atomic>
#include <mutex>

namespace tvx::calltrace {

namespace {
std::atomic<bool> recording{false};
std::mutex lock;
// Never freed, so it outlives static destruction.
QStringList &calls = *new QStringList;
} // namespace

void setRecording(bool on)
{
    recording = on;
    if (!on)
        take();
}

void note(const QString &call)
{
    if (!recording)
        return;
    std::lock_guard guard(lock);
    calls << call;
}

QStringList take()
{
    std::lock_guard guard(lock);
    QStringList all;
    all.swap(calls);
    return all;
}

} // namespace tvx::calltrace
