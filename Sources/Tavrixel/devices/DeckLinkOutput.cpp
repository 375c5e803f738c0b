/*
 * Lists the SDI output devices with their formats and runs the output through the DeckLink bridge.
 * devices() copies the bridge's table into plain values, from which mode() and defaultMode() pick
 * a format without asking the driver again. start() takes a device index and a mode id from that
 * list and gives the bridge the renderer as `context`; renderCallback() turns it back into a
 * Renderer to fill the buffer it is given.
 */
#include "devices/DeckLinkOutput.h"

#include "DeckLinkBridge/DeckLinkOutputBridge.h"
#include "core/CallTrace.h"
#include "graphics/renderer/Renderer.h"

#include <QHashFunctions>

#include <cmath>
#include <cstdint>
#include <functional>

namespace tvx {

// The result points into `modes`, so it holds only while that vector is unchanged; null for an
// unknown id.
const VideoMode *VideoDevice::mode(quint32 id) const
{
    for (const VideoMode &m : modes)
        if (m.id == id)
            return &m;
    return nullptr;
}

std::optional<quint32> VideoDevice::defaultMode() const
{
    if (modes.empty())
        return std::nullopt;
    // In order of preference. Interlaced rates count whole frames, so 59.94 fields are 30000 /
    // 1001 = 29.97 fps. The tolerance is there because that quotient is not exactly the decimal
    // written here.
    const std::vector<std::function<bool(const VideoMode &)>> preferences{
        [](const VideoMode &m) { return m.width == 1920 && m.interlaced && std::abs(m.fps() - 29.97) < 0.05; },
        [](const VideoMode &m) { return m.width == 1920 && !m.interlaced && std::abs(m.fps() - 59.94) < 0.05; },
        [](const VideoMode &m) { return m.width == 1920; },
    };
    // Preferences form the outer loop: a format late in the list that meets the first wish beats
    // an earlier one that meets only the third.
    for (const auto &wanted : preferences)
        for (const VideoMode &m : modes)
            if (wanted(m))
                return m.id;
    return modes.front().id;
}

size_t qHash(const VideoMode &m, size_t seed) noexcept
{
    return qHashMulti(seed, m.id, m.name, m.width, m.height, m.frameDuration, m.timeScale, m.interlaced);
}

size_t qHash(const VideoDevice &d, size_t seed) noexcept
{
    // Covers the same fields as operator==, so equal devices hash alike. Each mode's hash seeds
    // the next, which makes the order of the modes count, as it does in the comparison.
    size_t h = qHashMulti(seed, d.index, d.name, d.internalKey, d.externalKey);
    for (const VideoMode &m : d.modes)
        h = qHash(m, h);
    return h;
}

namespace DeckLinkOutput {

bool driverAvailable() { return dlb_api_available() != 0; }

std::vector<VideoDevice> devices()
{
    std::vector<VideoDevice> list;
    // The refresh comes first, as its count bounds the indexes used in the calls below.
    const qint32 count = dlb_refresh_devices();
    for (qint32 i = 0; i < count; ++i) {
        char name[256] = {};
        dlb_device_name(i, name, sizeof name);
        qint32 internalKey = 0;
        qint32 externalKey = 0;
        dlb_device_keying(i, &internalKey, &externalKey);
        VideoDevice device{i, QString::fromUtf8(name), internalKey != 0, externalKey != 0, {}};
        const qint32 modes = dlb_mode_count(i);
        for (qint32 m = 0; m < modes; ++m) {
            VideoMode mode;
            std::uint32_t id = 0, width = 0, height = 0, interlaced = 0;
            std::int64_t duration = 0, scale = 0;
            char modeName[128] = {};
            // A format that cannot be read is left out, so a place in `modes` may differ from the
            // bridge's number `m`; formats are therefore chosen by id.
            if (!dlb_mode_info(i, m, &id, &width, &height, &duration, &scale, &interlaced, modeName, sizeof modeName))
                continue;
            mode.id = id;
            mode.frameDuration = duration;
            mode.timeScale = scale;
            mode.name = QString::fromUtf8(modeName);
            mode.width = int(width);
            mode.height = int(height);
            mode.interlaced = interlaced != 0;
            device.modes.push_back(mode);
        }
        list.push_back(device);
    }
    return list;
}

void renderCallback(void *context, void *buffer, qint32 width, qint32 height, qint32 rowBytes)
{
    if (!context || !buffer)
        return;
    static_cast<Renderer *>(context)->renderOutput(buffer, width, height, rowBytes);
}

std::optional<QString> start(int deviceIndex, quint32 modeID, int keyMode, Renderer &renderer)
{
    char error[512] = {};
    // The bridge gets the renderer's bare address, so the renderer must outlive the running
    // output: call stop() before destroying it.
    if (dlb_start(deviceIndex, modeID, keyMode, &renderCallback, &renderer, error, sizeof error))
        return std::nullopt;
    return QString::fromUtf8(error);
}

void stop()
{
    // Noted before the bridge call, so the trace has the entry even if dlb_stop() does not return.
    calltrace::note(QStringLiteral("decklink.stop"));
    dlb_stop();
}

Stats readStats()
{
    std::uint64_t late = 0, dropped = 0;
    std::uint32_t buffered = 0;
    dlb_get_stats(&late, &dropped, &buffered);
    return Stats{late, dropped, buffered};
}

} // namespace DeckLinkOutput

} // namespace tvx
