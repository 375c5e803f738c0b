#pragma once

#include <functional>

class QAbstractScrollArea;

namespace tvx {

// Brings `scroll` back to the vertical position `stored` once its content is
// tall enough to scroll there, and hands every later position to `store`.
void rememberScroll(QAbstractScrollArea *scroll, int stored, std::function<void(int)> store);

} // namespace tvx
