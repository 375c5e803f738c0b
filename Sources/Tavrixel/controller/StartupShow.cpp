/*
 * Reads and decodes the saved show on a `std::async` thread and keeps path and future in one
 * static slot, which `take` empties. A matching path waits for that thread; otherwise `readNow`
 * does the same work on the caller's.
 */
#include "controller/StartupShow.h"

#include "core/SafeFile.h"

#include <future>
#include <utility>

namespace tvx {
namespace {

struct Begun {
    QString path;
    std::future<StartupShow::Result> result;
};

// Never destroyed: its future would wait at exit for a read still under way.
Begun &begun()
{
    static Begun &reading = *new Begun;
    return reading;
}

} // namespace

void StartupShow::begin(const QString &path)
{
    begun() = Begun{path, std::async(std::launch::async, [path] { return readNow(path); })};
}

StartupShow::Result StartupShow::take(const QString &path)
{
    Begun reading = std::exchange(begun(), Begun{});
    // A reading begun for another path is still waited for: the future's destructor blocks when
    // `reading` goes out of scope.
    if (reading.result.valid() && reading.path == path)
        return reading.result.get();
    return readNow(path);
}

StartupShow::Result StartupShow::readNow(const QString &path)
{
    Result result;
    QByteArray bytes;
    result.readable = safefile::read(path, &bytes, &result.exists, &result.error);
    if (result.exists && result.readable)
        result.decoded = SavedState::decode(bytes, &result.issues);
    return result;
}

} // namespace tvx
