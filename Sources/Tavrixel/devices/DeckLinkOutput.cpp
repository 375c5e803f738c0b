#include "devices/DeckLinkOutput.h"

#include "core/CallTrace.h"

namespace tvx {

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
    return modes.front().id;
}

namespace DeckLinkOutput {

bool driverAvailable() { return false; }

std::vector<VideoDevice> devices() { return {}; }

void stop() { calltrace::note(QStringLiteral("decklink.stop")); }

void readStats(Stats &) {}

} // namespace DeckLinkOutput

} // namespace tvx
