// The remote actions: one catalog id and its text parameters run the same
// operations as the menus and buttons.
#include "controller/AppController.h"

namespace tvx {

bool AppController::runControl(const QString &id, const QHash<QString, QString> &params)
{
    Q_UNUSED(id);
    Q_UNUSED(params);
    return false;
}

} // namespace tvx
