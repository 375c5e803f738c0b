#pragma once

#include "DeckLinkBridge/DeckLinkOutputBridge.h"
#include "DeckLinkBridge/SimulatedDeckLinkOutput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <memory>
#include <string>

namespace tvx::test {

// Installs a simulated DeckLink driver for one test and removes it after,
// stopping any output the test left running.
struct SimulatedDeckLink {
    explicit SimulatedDeckLink(std::vector<dlb::SimulatedOutputDriver::DeviceSpec> specs
                               = dlb::SimulatedOutputDriver::standardDevices())
        : driver(std::make_shared<dlb::SimulatedOutputDriver>(std::move(specs)))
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

// Waits up to `seconds` for `done`, keeping the event loop going.
inline bool waitFor(const std::function<bool()> &done, double seconds = 5)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > qint64(seconds * 1000))
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

} // namespace tvx::test
