/*
 * Joins the layers of the lower thirds, media, church and football into one list, and the edit
 * looks of church and media into another.
 */
#include "graphics/show/ShowLayers.h"

#include "church/drawing/ChurchEditLook.h"
#include "church/drawing/ChurchLayers.h"
#include "football/drawing/SportsLayers.h"
#include "graphics/renderer/ClockDrawing.h"
#include "graphics/renderer/CrawlDrawing.h"
#include "graphics/renderer/LogoDrawing.h"
#include "graphics/renderer/LowerThirdDrawing.h"
#include "media/drawing/MediaEditLook.h"
#include "media/drawing/MediaLayers.h"

namespace tvx {

namespace {

// The lower thirds' layers; the domains' orders interleave with these.
GraphicsLayers lowerThirdLayers()
{
    return {functionLayer(400, drawLogo), functionLayer(500, drawClock), functionLayer(700, drawCrawl),
            functionLayer(900, drawLowerThird)};
}

} // namespace

GraphicsLayers showLayers()
{
    GraphicsLayers all;
    // Parts are appended group by group and not sorted here; the number given to functionLayer,
    // not the position in this list, sets when a layer is drawn.
    for (GraphicsLayers part : {lowerThirdLayers(), mediaLayers(), churchLayers(), footballLayers()})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

EditLooks showEditLooks() { return {churchEditLook(), mediaEditLook()}; }

} // namespace tvx
