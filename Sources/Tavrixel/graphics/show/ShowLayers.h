#pragma once

#include "graphics/renderer/GraphicsLayer.h"

namespace tvx {

// Every layer of the show: the lower thirds' own (logo, clock, crawl, lower
// third) and those each domain gives; a renderer draws them by their order.
GraphicsLayers showLayers();

} // namespace tvx
