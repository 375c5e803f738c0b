#pragma once

#include <functional>

class QThreadPool;

namespace tvx {

// Starts `work` on a thread of `pool` (on one it reserved, when `reserved`).
// Qt's pool hands the work over under locks ThreadSanitizer cannot see in an
// uninstrumented Qt; this marks the hand-off, so what the work reads of the
// starter's writes is not taken for a race, and the rest stays checked.
void startOnPool(QThreadPool &pool, std::function<void()> work, bool reserved = false);

// Qt's raster engine spreads a large fill over its global thread pool and
// waits for the pieces, unless the painting thread is one of that pool's
// own. For a broadcast frame the hand-offs cost more than they save, and a
// thread that draws frames is best one of the pool's. These run `loop` on a
// thread of the pool reserved for it (under `name`, given back with the
// thread) and raise the pool's limit by that thread, so Qt's own parallel
// work started elsewhere (a large picture converted) still finds threads:
// on a one-core machine the reserved one was the pool's only thread.
//
// These loops draw, and drawing reads objects that die with the program
// (caches, the media clock, Qt's own). When the program ends through exit()
// (Qt calls it when the X server goes), `stopForExit` is called on the
// thread that called exit, before any such object dies: it makes the loop
// return soon, leaving what is queued; exit waits up to `exitWaitMs` for
// every loop to return, and ends the program there, with status 1 and no
// static object destroyed, when one has not. It is never called after
// `releasePoolThread`.
using PoolTicket = unsigned long long;
inline constexpr int exitWaitMs = 3000;
PoolTicket runOnPoolThread(const char *name, std::function<void()> loop, std::function<void()> stopForExit);
// Lowers the limit again, once the loop has returned.
void releasePoolThread(PoolTicket ticket);
// True on a thread of Qt's global pool.
bool onPoolThread();

} // namespace tvx
