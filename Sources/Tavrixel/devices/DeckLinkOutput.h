#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace tvx {

// One output format of an SDI device.
struct VideoMode {
    quint32 id = 0;  // the driver's display-mode code
    QString name;
    int width = 0;
    int height = 0;
    qint64 frameDuration = 1001;
    qint64 timeScale = 30000;
    bool interlaced = false;

    // Frames per second; 0 for a duration below 1.
    double fps() const { return frameDuration < 1 ? 0 : double(timeScale) / double(frameDuration); }
    bool operator==(const VideoMode &) const = default;
};

// One SDI output device.
struct VideoDevice {
    int index = 0;  // the device's number in the bridge's table, not its place in a list
    QString name;
    bool internalKey = false;
    bool externalKey = false;
    std::vector<VideoMode> modes;

    bool operator==(const VideoDevice &) const = default;

    const VideoMode *mode(quint32 id) const;
    // 1080i59.94, else 1080p59.94, else the first 1920-wide format, else the
    // first; none without formats.
    std::optional<quint32> defaultMode() const;
};

size_t qHash(const VideoMode &mode, size_t seed = 0) noexcept;
size_t qHash(const VideoDevice &device, size_t seed = 0) noexcept;

class Renderer;

// The SDI output through the DeckLink bridge.
namespace DeckLinkOutput {
bool driverAvailable();
// Re-reads the device table through the bridge; empty without devices.
std::vector<VideoDevice> devices();

// The bridge's fill callback: the graphics of the output size from the
// renderer given as `context`.
void renderCallback(void *context, void *buffer, qint32 width, qint32 height, qint32 rowBytes);

// Starts the output; the bridge's message on failure, none on success.
std::optional<QString> start(int deviceIndex, quint32 modeID, int keyMode, Renderer &renderer);
void stop();

struct Stats {
    quint64 late = 0;
    quint64 dropped = 0;
    quint32 buffered = 0;
};
// The running output's counters; zeros when none runs.
Stats readStats();
} // namespace DeckLinkOutput

} // namespace tvx
