#pragma once

#include "DeckLinkBridge/DeckLinkOutputBridge.h"
#include "DeckLinkBridge/SimulatedDeckLinkOutput.h"

#ifdef QT_CORE_LIB
#include <QCoreApplication>
#endif

#include <chrono>
#include <functional>
#include <thread>
#include <memory>
#include <string>

namespace tvx::test {

using std::int32_t;

// Installs a simulated DeckLink driver for one test and removes it after,
// stopping any output the test left running.
struct SimulatedDeckLink {
    explicit SimulatedDeckLink(std::vector<dlb::SimulatedOutputDriver::DeviceSetup> setups
                               = dlb::SimulatedOutputDriver::standardDevices())
        : driver(std::make_shared<dlb::SimulatedOutputDriver>(std::move(setups)))
    {
        dlb::setDriver(driver);
    }
    ~SimulatedDeckLink()
    {
        dlb_stop();
        dlb::setDriver(nullptr);
    }
    std::shared_ptr<dlb::SimulatedOutputDriver> driver;
};

inline std::string bridgeText(const std::function<std::int32_t(char *, std::int32_t)> &call, int size = 512)
{
    std::string buffer(size_t(size), '\0');
    call(buffer.data(), size);
    return std::string(buffer.c_str());
}

// Waits up to `seconds` for `done`, keeping the event loop going where
// there is one. The bound is for a hang only: a busy machine is far within it.
inline bool waitFor(const std::function<bool()> &done, double seconds = 120)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
#ifdef QT_CORE_LIB
        QCoreApplication::processEvents();
#endif
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace tvx::test
