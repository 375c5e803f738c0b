#pragma once

#include <QPointer>
#include <QWidget>

namespace tvx {

// Moves `widget`'s event filter from the window it watched to the window it
// is in now (none when it is a window itself), so it hears of that window
// being minimised. Called when the widget is shown: it can only change window
// while hidden.
void followWindow(QWidget &widget, QPointer<QWidget> &watched);

} // namespace tvx
