#pragma once

#include "devices/CaptureDeviceInfo.h"

#include <optional>
#include <vector>

// The device lists the source and channel editors offer.
namespace tvx {

class CaptureBackend;

namespace DeviceCatalog {
// Cameras and capture cards, and audio inputs, of the system's capture framework.
std::vector<CaptureDeviceInfo> videoDevices();
std::vector<CaptureDeviceInfo> audioDevices();
std::vector<CaptureDeviceInfo> videoDevices(CaptureBackend &backend);
std::vector<CaptureDeviceInfo> audioDevices(CaptureBackend &backend);

// DeckLink inputs; empty without the driver.
std::vector<CaptureDeviceInfo> deckLinkInputs();
// The first input carrying exactly that name.
std::optional<int> deckLinkIndex(const QString &name);

// Whether the NDI runtime could be loaded (tried once per run).
bool ndiAvailable();
// The NDI sources found so far; a new finder needs a few seconds.
std::vector<CaptureDeviceInfo> ndiSources();
} // namespace DeviceCatalog

} // namespace tvx
