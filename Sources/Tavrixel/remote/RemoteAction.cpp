/*
 * Checks a request's parameters against an action's declared ones and words the refusals shown to
 * the operator. badParam() finds the first parameter at fault, which refusal() then explains;
 * nothingThere() covers parameters that read well but match no item.
 */
#include "remote/RemoteAction.h"

namespace tvx::RemoteActions {

namespace {

bool readable(const RemoteParam &param, const QString &text)
{
    switch (param.kind) {
    case RemoteParam::Kind::integer:
        return ControlParams::wholeNumber(text).has_value();
    case RemoteParam::Kind::number:
        return ControlParams::number(text).has_value();
    case RemoteParam::Kind::uuid:
        return ControlParams::uuid(text).has_value();
    case RemoteParam::Kind::name:
        return param.names.contains(text, param.nameCase);
    case RemoteParam::Kind::text:
        return true;
    }
    return false;
}

} // namespace

// The pointer returned points into action.params, so it lasts only as long as that list is
// unchanged.
const RemoteParam *badParam(const RemoteAction &action, const ControlParams::Params &params)
{
    for (const RemoteParam &param : action.params) {
        auto it = params.constFind(param.name);
        if (it == params.constEnd() && !param.alias.isEmpty())
            it = params.constFind(param.alias);
        // An absent parameter fails only if required, while a present one must be readable even
        // when optional. The alias is not tried when the main name is present but unreadable.
        if (it == params.constEnd() ? param.required : !readable(param, *it))
            return &param;
    }
    return nullptr;
}

QString refusal(const RemoteParam &param)
{
    const QString bad = QStringLiteral("Parâmetro \"%1\" ausente ou inválido").arg(param.name);
    if (param.kind != RemoteParam::Kind::name)
        return bad + u'.';
    return bad + QStringLiteral(": use %1.").arg(param.names.join(QStringLiteral(", ")));
}

QString nothingThere(const RemoteAction &action, const ControlParams::Params &params)
{
    QStringList given;
    // A parameter given under its alias is still reported by its main name.
    for (const RemoteParam &param : action.params)
        if (params.contains(param.name) || (!param.alias.isEmpty() && params.contains(param.alias)))
            given << u'"' + param.name + u'"';
    if (given.isEmpty())
        return QStringLiteral("Nada a fazer: não há item escolhido.");
    if (given.size() == 1)
        return QStringLiteral("Nenhum item corresponde ao parâmetro %1.").arg(given.front());
    return QStringLiteral("Nenhum item corresponde aos parâmetros %1.").arg(given.join(QStringLiteral(", ")));
}

} // namespace tvx::RemoteActions
