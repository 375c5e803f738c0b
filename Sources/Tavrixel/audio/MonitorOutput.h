#pragma once

#include <QString>

#include <mutex>

namespace tvx {

// The headphone output. Playing to a device is not built yet; it holds its
// volume and chosen device and never opens one.
class MonitorOutput final {
public:
    MonitorOutput() = default;

    void setVolume(double volume);
    double volume() const;
    // Stops the headphone output; safe when it does not run.
    void stop();

private:
    mutable std::mutex lock_;
    double volume_ = 1.0;
};

} // namespace tvx
