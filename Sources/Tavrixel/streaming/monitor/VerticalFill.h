#pragma once

#include "core/StreamSettings.h"

#include <optional>

namespace tvx {

// "Tela cheia (corta as laterais)": the scale at which the 16:9 programme
// fills the 9:16 picture's height, cropping its sides. None for a vertical
// picture of no width, which would give an infinite scale (and a state file
// that can no longer be written).
inline std::optional<double> fullScreenVideoScale(const StreamSettings &s)
{
    if (s.vertical.width <= 0 || s.vertical.height <= 0 || s.width <= 0)
        return std::nullopt;
    return double(s.vertical.height) / double(s.vertical.width) * double(s.width)
           / double(std::max<qint64>(s.height, 1));
}

} // namespace tvx
