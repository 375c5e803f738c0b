#include "core/CallTrace.h"

#include <mutex>

namespace tvx::calltrace {

namespace {
std::mutex lock;
QStringList calls;
} // namespace

void note(const QString &call)
{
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
