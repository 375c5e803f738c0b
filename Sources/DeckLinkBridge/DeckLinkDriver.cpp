/*
 * Holds the table of display modes and settles which driver the whole process shares. The first
 * `driver()` call picks a default, either a simulated driver or none depending on an environment
 * variable, and later calls return that same choice until `setDriver` replaces it. One mutex
 * covers both the pointer and the flag, so threads that race on the first call get the same
 * driver.
 */
#include "DeckLinkBridge/DeckLinkDriver.h"

#include "DeckLinkBridge/SimulatedDeckLink.h"

#include <cstdlib>
#include <mutex>

namespace dlb {

namespace {

// Rates count whole frames even for interlaced modes: 1080i50 is 25000 / 1000 = 25 frames a
// second, and NTSC is 30000 / 1001, about 29.97.
constexpr DisplayMode kModes[] = {
    {fourcc("ntsc"), "NTSC", 720, 486, 1001, 30000, true},
    {fourcc("pal "), "PAL", 720, 576, 1000, 25000, true},
    {fourcc("hp50"), "720p50", 1280, 720, 1000, 50000, false},
    {fourcc("hp59"), "720p59.94", 1280, 720, 1001, 60000, false},
    {fourcc("hp60"), "720p60", 1280, 720, 1000, 60000, false},
    {fourcc("23ps"), "1080p23.98", 1920, 1080, 1001, 24000, false},
    {fourcc("24ps"), "1080p24", 1920, 1080, 1000, 24000, false},
    {fourcc("Hp25"), "1080p25", 1920, 1080, 1000, 25000, false},
    {fourcc("Hp29"), "1080p29.97", 1920, 1080, 1001, 30000, false},
    {fourcc("Hp30"), "1080p30", 1920, 1080, 1000, 30000, false},
    {fourcc("Hp50"), "1080p50", 1920, 1080, 1000, 50000, false},
    {fourcc("Hp59"), "1080p59.94", 1920, 1080, 1001, 60000, false},
    {fourcc("Hp60"), "1080p60", 1920, 1080, 1000, 60000, false},
    {fourcc("Hi50"), "1080i50", 1920, 1080, 1000, 25000, true},
    {fourcc("Hi59"), "1080i59.94", 1920, 1080, 1001, 30000, true},
    {fourcc("Hi60"), "1080i60", 1920, 1080, 1000, 30000, true},
    {fourcc("4k25"), "2160p25", 3840, 2160, 1000, 25000, false},
    {fourcc("4k29"), "2160p29.97", 3840, 2160, 1001, 30000, false},
    {fourcc("4k30"), "2160p30", 3840, 2160, 1000, 30000, false},
    {fourcc("4k50"), "2160p50", 3840, 2160, 1000, 50000, false},
    {fourcc("4k59"), "2160p59.94", 3840, 2160, 1001, 60000, false},
    {fourcc("4k60"), "2160p60", 3840, 2160, 1000, 60000, false},
};

// Never destroyed: a card's thread may still use the driver while exit()
// destroys the static objects.
std::mutex gDriverLock;
std::shared_ptr<Driver> &gDriver = *new std::shared_ptr<Driver>;
// Tells "not decided yet" from "decided on none", since `gDriver` is null in both cases.
bool gDriverChosen = false;

std::shared_ptr<Driver> defaultDriver()
{
    const char *simulated = std::getenv("TAVRIXEL_DECKLINK_SIMULATED");
    if (!simulated || !*simulated || std::string(simulated) == "0")
        return nullptr;
    // Text that is not a positive number still enables the simulation: "3" passes 3, while "yes"
    // and "-2" pass 1.
    const int count = std::atoi(simulated);
    return std::make_shared<SimulatedDriver>(count > 0 ? count : 1);
}

} // namespace

const DisplayMode *displayMode(FourCC id)
{
    for (const DisplayMode &mode : kModes)
        if (mode.id == id)
            return &mode;
    return nullptr;
}

std::shared_ptr<Driver> driver()
{
    std::lock_guard guard(gDriverLock);
    if (!gDriverChosen) {
        gDriver = defaultDriver();
        gDriverChosen = true;
    }
    return gDriver;
}

void setDriver(std::shared_ptr<Driver> driver)
{
    std::lock_guard guard(gDriverLock);
    gDriver = std::move(driver);
    // Passing null clears the flag, so the next `driver()` reads the environment again.
    gDriverChosen = gDriver != nullptr;
}

} // namespace dlb
