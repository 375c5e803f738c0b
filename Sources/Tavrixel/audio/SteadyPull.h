#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <functional>

namespace tvx {

// Calls a render callback every 10 ms with the frames that real time has
// made due at 48 kHz, on a thread of its own: the clock of an output that
// has no device.
class SteadyPull final {
public:
    using Render = std::function<void(int frames)>;

    SteadyPull(const QString &threadName, Render render);
    ~SteadyPull();

private:
    QThread thread_;
};

} // namespace tvx
