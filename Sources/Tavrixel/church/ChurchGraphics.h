#pragma once

#include "core/Fade.h"
#include "graphics/Placement.h"

namespace tvx {

// The captured web page as the draw pass places it.
struct WebSourceSettings {
    int width = 1920;   // page size, design pixels
    int height = 1080;
    Placement placement;
};

// The church part of the graphics state.
struct ChurchGraphics {
    Fade web;
    WebSourceSettings webSettings;
    Fade lyrics;
    Fade verse;
    Fade countdown;
    Fade announce;
    Fade offering;
};

} // namespace tvx
