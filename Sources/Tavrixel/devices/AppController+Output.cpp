// The controller's SDI and screen-output listing and counters.
#include "core/AppController.h"

namespace tvx {

// Rebuilds the device list and selects a device and mode again. While the output runs it does
// nothing, so the selection in use is not replaced.
void AppController::refreshDevices()
{
    if (running())
        return;
    if (!DeckLinkOutput::driverAvailable()) {
        setDevices({});
        setStatus(QStringLiteral("Driver Desktop Video não encontrado (só necessário para Blackmagic)."));
        return;
    }
    const std::vector<VideoDevice> list = DeckLinkOutput::devices();
    setDevices(list);
    if (list.empty()) {
        setStatus(QStringLiteral("Nenhum dispositivo Blackmagic com saída encontrado."));
        // The index is cleared before `pickDefaultMode`, which then finds no selected device and
        // clears the mode too.
        setDeviceIndex(std::nullopt);
        pickDefaultMode();
        save();
        return;
    }
    // Preference order: the device remembered by name, then one whose name contains "UltraStudio
    // 4K Mini", then the first listed. The `chosen` tests make the first match win when names
    // repeat.
    const VideoDevice *chosen = nullptr;
    for (const VideoDevice &d : list)
        if (lastDeviceName && d.name == *lastDeviceName && !chosen)
            chosen = &d;
    for (const VideoDevice &d : list)
        if (!chosen && d.name.contains(QStringLiteral("UltraStudio 4K Mini"), Qt::CaseInsensitive))
            chosen = &d;
    if (!chosen)
        chosen = &list.front();
    setDeviceIndex(chosen->index);
    pickDefaultMode();
    save();
    const VideoDevice *device = selectedDevice();
    // The remembered mode overrides the one `pickDefaultMode` settled on, but only if the selected
    // device offers it.
    if (lastModeID && device && device->mode(*lastModeID)) {
        setModeID(lastModeID);
        save();
    }
}

void AppController::pickDefaultMode()
{
    const VideoDevice *device = selectedDevice();
    if (!device) {
        setModeID(std::nullopt);
        return;
    }
    // A mode the new device also has is kept; the device's default is only for a missing or
    // unsupported one.
    if (modeID() && device->mode(*modeID()))
        return;
    setModeID(device->defaultMode());
}

// Matches the device's own `index` field, not its position in the list. Null when nothing is
// selected or the index is no longer listed.
const VideoDevice *AppController::selectedDevice() const
{
    if (!deviceIndex())
        return nullptr;
    for (const VideoDevice &d : devices())
        if (d.index == *deviceIndex())
            return &d;
    return nullptr;
}

void AppController::refreshDisplays()
{
    const std::vector<DisplayInfo> list = ScreenOutput::displays();
    setDisplays(list);
    ScreenSettings settings = screenSettings();
    const bool listed = settings.fillScreenName
        && std::any_of(list.begin(), list.end(), [&](const DisplayInfo &d) { return d.id == *settings.fillScreenName; });
    // A chosen display that is still connected is left alone, even if it is the main one.
    if (listed)
        return;
    // Takes the first display that is not the main one. With only the main display left this stays
    // empty, so the choice is cleared rather than moved there.
    std::optional<QString> replacement;
    for (const DisplayInfo &d : list)
        if (!d.isMain && !replacement)
            replacement = d.id;
    if (replacement == settings.fillScreenName)
        return;
    settings.fillScreenName = replacement;
    setScreenSettings(settings);
}

// Calls a setter only for a counter that changed, so repeated polling with steady figures sets
// nothing.
void AppController::updateStats()
{
    if (!running())
        return;
    DeckLinkOutput::Stats stats;
    DeckLinkOutput::readStats(stats);
    if (stats.late != lateFrames())
        setLateFrames(stats.late);
    if (stats.dropped != droppedFrames())
        setDroppedFrames(stats.dropped);
    if (stats.buffered != bufferedFrames())
        setBufferedFrames(stats.buffered);
}

} // namespace tvx
