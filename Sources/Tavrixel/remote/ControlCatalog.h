#pragma once

#include <QString>

#include <vector>

namespace tvx {

// One remote action as every client sees it: its wire name, the Portuguese
// button text, its section, the live-state key that lights it (empty for
// none) and the parameters it reads, joined by ",".
struct ControlAction {
    QString id;
    QString label;
    QString group;
    QString feedback;
    QString param;
};

namespace ControlCatalog {

// The 91 actions in protocol order; built once, never changed.
const std::vector<ControlAction> &actions();
// The catalog row of `id`; none for an id outside it.
const ControlAction *find(const QString &id);

} // namespace ControlCatalog

} // namespace tvx
