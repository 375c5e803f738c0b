#include "remote/RemoteAction.h"

namespace tvx::RemoteActions {

namespace {

bool readable(RemoteParam::Kind kind, const QString &text)
{
    switch (kind) {
    case RemoteParam::Kind::integer:
        return ControlParams::wholeNumber(text).has_value();
    case RemoteParam::Kind::number:
        return ControlParams::number(text).has_value();
    case RemoteParam::Kind::uuid:
        return ControlParams::uuid(text).has_value();
    case RemoteParam::Kind::text:
        return true;
    }
    return false;
}

} // namespace

std::optional<QString> badParam(const RemoteAction &action, const ControlParams::Params &params)
{
    for (const RemoteParam &param : action.params) {
        const auto it = params.constFind(param.name);
        if (it == params.constEnd() ? param.required : !readable(param.kind, *it))
            return param.name;
    }
    return std::nullopt;
}

} // namespace tvx::RemoteActions
