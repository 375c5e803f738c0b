#pragma once

#include "graphics/renderer/EditTarget.h"
#include "graphics/renderer/GraphicsLayer.h"

namespace tvx {

// Every layer of the show: the lower thirds' own (logo, clock, crawl, lower
// third) and those each domain gives; a renderer draws them by their order.
GraphicsLayers showLayers();

// The domains' shares of the live edit (the church's and the media's), which
// go with their layers; the lower thirds' own targets need none.
EditLooks showEditLooks();

} // namespace tvx
