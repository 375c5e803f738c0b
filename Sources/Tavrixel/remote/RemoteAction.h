#pragma once

#include "core/ShowEnums.h"
#include "remote/ControlCatalog.h"
#include "remote/ControlParams.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tvx {

// One parameter a remote action reads, and the check its text must pass
// before the action runs. A parameter that is absent takes the action's own
// default unless it is required; one that is present must read as its kind.
// A name is one of `names`; a text that is none of them never falls back to
// a default, so a typo never runs the action on something else.
struct RemoteParam {
    enum class Kind { integer, number, text, uuid, name };
    QString name;
    Kind kind = Kind::text;
    bool required = false;
    QStringList names{};                            // for a name: the texts it may be
    Qt::CaseSensitivity nameCase = Qt::CaseSensitive;
    QString alias{};                                // read under this name when `name` is absent
};

// What an action needs that is missing now, in the operator's words (its
// parameters already read); none when it can act.
using RemoteNeeds = std::function<std::optional<QString>(const ControlParams::Params &params)>;

// One row of a domain's remote actions: what every client sees of it, the
// parameters with their checks, and what it does. `run` answers false when
// its parameters name nothing there is (an index past the list, say); then
// nothing changed. The catalog's `param` text is written from `params`.
struct RemoteAction {
    ControlAction catalog;
    std::vector<RemoteParam> params;
    std::function<bool(const ControlParams::Params &params)> run;
    // Its precondition, the one its button in the window shows: an action
    // that cannot act now (a stop of what is not running, a list that is
    // empty, a question only someone at the computer could answer) is told
    // why, and nothing runs. None: it can always act.
    RemoteNeeds needs{};
    // Answers without a change in the state a client reads, yet acted: a
    // clear of what was already clear, a sound, a scroll of a page.
    bool alwaysActs = false;
};

using RemoteActionTable = std::vector<RemoteAction>;

// The words a table of remote actions is written in, for a `using namespace`
// at its opening.
namespace RemoteActions {

using K = RemoteParam::Kind;

inline RemoteParam required(const char *name, RemoteParam::Kind kind)
{
    return {QString::fromLatin1(name), kind, true};
}
inline RemoteParam optional(const char *name, RemoteParam::Kind kind)
{
    return {QString::fromLatin1(name), kind, false};
}
// A parameter that must be one of `names`, matched exactly.
inline RemoteParam oneOf(const char *name, QStringList names, bool required)
{
    return {QString::fromLatin1(name), RemoteParam::Kind::name, required, std::move(names)};
}
// The stored names of every case of E, in declared order.
template <typename E>
QStringList storedNames()
{
    QStringList names;
    for (const auto &[value, name] : enumNames<E>())
        names << QString::fromLatin1(name);
    return names;
}

// The catalog entries of one section's rows, as entry("id", "Texto", "key"):
// the id and the live-state key that lights the row ("" for none) are ASCII,
// the button text UTF-8.
struct Group {
    QString name;
    ControlAction operator()(const char *id, const char *label, const char *feedback) const
    {
        return {QString::fromLatin1(id), QString::fromUtf8(label), name, QString::fromLatin1(feedback)};
    }
};

// The run of a row that reads no parameter and always does its work.
inline std::function<bool(const ControlParams::Params &)> always(std::function<void()> work)
{
    return [work = std::move(work)](const ControlParams::Params &) {
        work();
        return true;
    };
}

// A precondition that reads no parameter.
inline RemoteNeeds needing(std::function<std::optional<QString>()> check)
{
    return [check = std::move(check)](const ControlParams::Params &) { return check(); };
}

// The first parameter of `action` that is missing though required, or
// present but unreadable as its kind; none when all pass.
const RemoteParam *badParam(const RemoteAction &action, const ControlParams::Params &params);
// Why `param` was refused, in the operator's words, with the names it may be.
QString refusal(const RemoteParam &param);
// Why `action` ran on nothing: the parameters it was given name nothing there is.
QString nothingThere(const RemoteAction &action, const ControlParams::Params &params);

} // namespace RemoteActions

} // namespace tvx
