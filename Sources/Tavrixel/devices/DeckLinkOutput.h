#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace tvx {

struct VideoMode {
    quint32 id = 0;
    QString name;
    int width = 0;
    int height = 0;
    double fps = 0;
};

// One SDI output device.
struct VideoDevice {
    int index = 0;  // the device number, not its place in a list
    QString name;
    bool internalKey = false;
    bool externalKey = false;
    std::vector<VideoMode> modes;

    const VideoMode *mode(quint32 id) const;
    // The mode a device starts with when none was chosen.
    std::optional<quint32> defaultMode() const;
};

// The SDI output through the DeckLink driver. This build has no driver, so
// there is nothing to list or stop.
namespace DeckLinkOutput {
bool driverAvailable();
std::vector<VideoDevice> devices();
void stop();
struct Stats {
    quint64 late = 0;
    quint64 dropped = 0;
    quint32 buffered = 0;
};
// Fills `stats` from the running output; leaves it as it is when none runs.
void readStats(Stats &stats);
} // namespace DeckLinkOutput

} // namespace tvx
