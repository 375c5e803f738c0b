#pragma once

#include <functional>

// What must still happen when the program ends through exit() on the main
// thread (Qt calls it when the X server goes) instead of returning from
// main: the shut-down's own work (the engines' threads stopped, the state
// written) and the data folder's lock let go. It runs on the main thread
// as its exit begins, before any static object dies, so no engine thread is
// left reading one while it is destroyed.
namespace tvx::exitwork {

using Ticket = unsigned long long;

// Main thread only. The work added last runs first; every work runs before
// the drawing loops stop (`runLast`). Its owner removes it when it goes.
Ticket add(std::function<void()> work);
void remove(Ticket ticket);
// After every added work, also when main returns: the pool loops' stop
// (core/PoolThread.h). Set once.
void runLast(std::function<void()> work);

} // namespace tvx::exitwork
