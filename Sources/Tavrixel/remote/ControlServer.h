#pragma once

#include <QString>

#include <functional>

namespace tvx {

// The HTTP control server. Serving the control panel and its actions is not
// built yet: starting it reports that remote control is unavailable.
class ControlServer final {
public:
    // (listening, status text), on the main thread.
    std::function<void(bool, const QString &)> onStatus;

    void start(quint16 port);
    // Stops listening; the server object stays.
    void cancel();
    bool listening() const { return false; }
};

} // namespace tvx
