#include "widgets/WindowWatch.h"

namespace tvx {

void followWindow(QWidget &widget, QPointer<QWidget> &watched)
{
    if (watched == widget.window())
        return;
    if (watched)
        watched->removeEventFilter(&widget);
    watched = widget.window();
    if (watched && watched != &widget)
        watched->installEventFilter(&widget);
}

} // namespace tvx
