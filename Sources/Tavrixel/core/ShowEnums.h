#pragma once

#include "core/Json.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

// The enumerations of the show with their stored values. Each one lists its
// cases in declared order; `enumNames<E>()` pairs every case with the text it
// is stored (and identified) by.
namespace tvx {

// Layout of a lower third.
enum class LTTemplate { classic, box, minimal, band, tags };

// Entry and exit motion of a lower third.
enum class LTAnimation { wipe, slideLeft, slideUp, fade, pop };

// A screen corner, for the clock and the logo.
enum class Corner { topLeft, topRight, bottomLeft, bottomRight };

// How the SDI output keys the graphics; stored as its integer.
enum class KeyMode { external = 0, internalKey = 1, fillOnly = 2 };

// The picture of the operator preview; never persisted.
enum class PreviewMode { composite, fill, key };

// What a screen output shows.
enum class ScreenContent { graphics, program, multiview };

// How graphics are shown on screens.
enum class ScreenMode { fillKey, solid };

template <typename E>
using EnumNames = std::vector<std::pair<E, const char *>>;

// (case, stored value) in declared order.
template <typename E>
const EnumNames<E> &enumNames();

template <> const EnumNames<LTTemplate> &enumNames<LTTemplate>();
template <> const EnumNames<LTAnimation> &enumNames<LTAnimation>();
template <> const EnumNames<Corner> &enumNames<Corner>();
template <> const EnumNames<PreviewMode> &enumNames<PreviewMode>();
template <> const EnumNames<ScreenContent> &enumNames<ScreenContent>();
template <> const EnumNames<ScreenMode> &enumNames<ScreenMode>();

// Every case in declared order.
template <typename E>
std::vector<E> allCases()
{
    std::vector<E> cases;
    for (const auto &[value, name] : enumNames<E>())
        cases.push_back(value);
    return cases;
}

template <>
inline std::vector<KeyMode> allCases<KeyMode>()
{
    return {KeyMode::external, KeyMode::internalKey, KeyMode::fillOnly};
}

template <typename E>
QString storedValue(E value)
{
    return json::enumName(value, enumNames<E>());
}

// The case stored as `text`, matched exactly (case-sensitive).
template <typename E>
std::optional<E> enumFromStoredValue(const QString &text)
{
    for (const auto &[value, name] : enumNames<E>())
        if (text == QLatin1String(name))
            return value;
    return std::nullopt;
}

inline int storedValue(KeyMode mode) { return int(mode); }
std::optional<KeyMode> keyModeFromStoredValue(int value);

// Reads an enumeration key stored as text; a bad value keeps `out`.
template <typename E>
bool readEnum(json::Reader &reader, const QString &key, E &out)
{
    return reader.readEnum(key, out, enumNames<E>());
}

// `KeyMode` is stored as 0, 1 or 2; any other value keeps `out`.
bool readKeyMode(json::Reader &reader, const QString &key, KeyMode &out);

} // namespace tvx
