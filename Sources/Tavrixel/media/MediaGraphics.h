#pragma once

#include "core/Fade.h"

namespace tvx {

// The media part of the graphics state.
struct MediaGraphics {
    Fade media;
    Fade lframe;
    Fade sponsors;
};

} // namespace tvx
