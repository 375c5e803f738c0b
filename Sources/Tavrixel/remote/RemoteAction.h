#pragma once

#include "remote/ControlCatalog.h"
#include "remote/ControlParams.h"

#include <functional>
#include <optional>
#include <vector>

namespace tvx {

// One parameter a remote action reads, and the check its text must pass
// before the action runs. A parameter that is absent takes the action's own
// default unless it is required; one that is present must read as its kind.
struct RemoteParam {
    enum class Kind { integer, number, text, uuid };
    QString name;
    Kind kind = Kind::text;
    bool required = false;
};

// One row of a domain's remote actions: what every client sees of it, the
// parameters with their checks, and what it does. `run` answers false when
// its parameters name nothing there is (an index past the list, say); then
// nothing changed.
struct RemoteAction {
    ControlAction catalog;
    std::vector<RemoteParam> params;
    std::function<bool(const ControlParams::Params &params)> run;
};

using RemoteActionTable = std::vector<RemoteAction>;

namespace RemoteActions {

// The first parameter of `action` that is missing though required, or
// present but unreadable as its kind; none when all pass.
std::optional<QString> badParam(const RemoteAction &action, const ControlParams::Params &params);

} // namespace RemoteActions

} // namespace tvx
