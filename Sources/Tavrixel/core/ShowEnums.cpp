/*
 * Holds the tables that tie enumeration cases to their stored text, and the reading of KeyMode,
 * which is stored as an integer instead. The header's templates (storedValue, enumFromStoredValue,
 * allCases, readEnum) draw on these enumNames specializations, so the row order here is the order
 * allCases returns. A KeyMode goes from a JSON number through the checks in readKeyMode to
 * keyModeFromStoredValue, and reaches the caller's variable only once it is known to be valid.
 */
#include "core/ShowEnums.h"

namespace tvx {

template <>
const EnumNames<LTTemplate> &enumNames<LTTemplate>()
{
    // Built on the first call and never deleted, so the reference stays valid even for code that
    // runs while static objects are destroyed at exit. The other tables here are made the same
    // way.
    static const EnumNames<LTTemplate> &names = *new EnumNames<LTTemplate>{{LTTemplate::classic, "classic"},
                                             {LTTemplate::box, "box"},
                                             {LTTemplate::minimal, "minimal"},
                                             {LTTemplate::band, "band"},
                                             {LTTemplate::tags, "tags"}};
    return names;
}

template <>
const EnumNames<LTAnimation> &enumNames<LTAnimation>()
{
    static const EnumNames<LTAnimation> &names = *new EnumNames<LTAnimation>{{LTAnimation::wipe, "wipe"},
                                              {LTAnimation::slideLeft, "slideLeft"},
                                              {LTAnimation::slideUp, "slideUp"},
                                              {LTAnimation::fade, "fade"},
                                              {LTAnimation::pop, "pop"}};
    return names;
}

template <>
const EnumNames<Corner> &enumNames<Corner>()
{
    static const EnumNames<Corner> &names = *new EnumNames<Corner>{{Corner::topLeft, "topLeft"},
                                         {Corner::topRight, "topRight"},
                                         {Corner::bottomLeft, "bottomLeft"},
                                         {Corner::bottomRight, "bottomRight"}};
    return names;
}

template <>
const EnumNames<PreviewMode> &enumNames<PreviewMode>()
{
    // The texts differ from the case names here: composite is "Composto", so looking up
    // "composite" finds nothing.
    static const EnumNames<PreviewMode> &names = *new EnumNames<PreviewMode>{{PreviewMode::composite, "Composto"},
                                              {PreviewMode::fill, "Fill"},
                                              {PreviewMode::key, "Key"}};
    return names;
}

template <>
const EnumNames<ScreenContent> &enumNames<ScreenContent>()
{
    static const EnumNames<ScreenContent> &names = *new EnumNames<ScreenContent>{{ScreenContent::graphics, "graphics"},
                                                {ScreenContent::program, "program"},
                                                {ScreenContent::multiview, "multiview"}};
    return names;
}

template <>
const EnumNames<ScreenMode> &enumNames<ScreenMode>()
{
    static const EnumNames<ScreenMode> &names = *new EnumNames<ScreenMode>{{ScreenMode::fillKey, "fillKey"},
                                             {ScreenMode::solid, "solid"}};
    return names;
}

std::optional<KeyMode> keyModeFromStoredValue(int value)
{
    switch (value) {
    case 0: return KeyMode::external;
    case 1: return KeyMode::internalKey;
    case 2: return KeyMode::fillOnly;
    default: return std::nullopt;
    }
}

bool readKeyMode(json::Reader &reader, const QString &key, KeyMode &out)
{
    // A missing key is not reported as a failure; `out` keeps the value it came with.
    if (!reader.has(key))
        return false;
    const QJsonValue v = reader.object().value(key);
    if (!v.isDouble())
        return reader.fail(key, QStringLiteral("não é um número"));
    const double d = v.toDouble();
    // The checks come before the cast: 1.5 would be cut to 1 and pass as internalKey, and
    // converting a double outside int's range is undefined behaviour.
    const auto mode = (d == std::floor(d) && d >= 0 && d <= 2) ? keyModeFromStoredValue(int(d))
                                                                : std::nullopt;
    if (!mode)
        return reader.fail(key, QStringLiteral("modo de recorte desconhecido (%1)").arg(d));
    out = *mode;
    return true;
}

} // namespace tvx
