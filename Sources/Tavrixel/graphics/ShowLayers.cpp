/*
 * Joins the lower thirds' own layers and those of the media, church and football domains into one
 * list for the show.
 */
#include "graphics/ShowLayers.h"

#include "church/ChurchLayers.h"
#include "football/SportsLayers.h"
#include "graphics/ClockDrawing.h"
#include "graphics/CrawlDrawing.h"
#include "graphics/LogoDrawing.h"
#include "graphics/LowerThirdDrawing.h"
#include "media/MediaLayers.h"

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
    // Parts are appended as they come, with no sort, so the list's sequence need not follow the
    // layers' order numbers.
    for (GraphicsLayers part : {lowerThirdLayers(), mediaLayers(), churchLayers(), footballLayers()})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace tvx
