#pragma once

#include <QString>

namespace tvx {

// One remote action as every client sees it: its wire name, the Portuguese
// button text, its section, the live-state key that lights it (empty for
// none) and the parameters it reads, joined by ",". The catalog is the
// domains' tables of remote actions, in the order they are registered.
struct ControlAction {
    QString id;
    QString label;
    QString group;
    QString feedback;
    QString param{};
};

} // namespace tvx
