/*
 * Collects the inputs an operator can choose from the capture backend, the DeckLink bridge and the
 * NDI bridge. The backend's lists are passed on as they come; for the two bridges, names are
 * decoded and turned into source keys here. DeckLink inputs are keyed by name, and deckLinkIndex()
 * leads from a name back to the bridge's index.
 */
#include "devices/DeviceCatalog.h"

#include "DeckLinkBridge/DeckLinkInputBridge.h"
#include "NDIBridge/NDIBridge.h"
#include "devices/CaptureBackend.h"

#include <QStringDecoder>

#include <vector>

namespace tvx::DeviceCatalog {

namespace {

// UTF-8 with invalid bytes repaired, as the drivers' names are not checked.
QString fromDriver(const char *text)
{
    QStringDecoder decode(QStringDecoder::Utf8);
    return decode(QByteArrayView(text, qstrlen(text)));
}

std::optional<QString> deckLinkName(int index)
{
    char name[256] = {};
    if (!dlb_input_name(index, name, sizeof name))
        return std::nullopt;
    return fromDriver(name);
}

} // namespace

std::vector<CaptureDeviceInfo> videoDevices(CaptureBackend &backend) { return backend.videoDevices(); }
std::vector<CaptureDeviceInfo> audioDevices(CaptureBackend &backend) { return backend.audioDevices(); }
std::vector<CaptureDeviceInfo> videoDevices() { return CaptureBackend::system()->videoDevices(); }
std::vector<CaptureDeviceInfo> audioDevices() { return CaptureBackend::system()->audioDevices(); }

std::vector<CaptureDeviceInfo> deckLinkInputs()
{
    // Inputs without a readable name are skipped, so a position in this list is not the bridge's
    // index.
    std::vector<CaptureDeviceInfo> list;
    const int count = dlb_input_refresh();
    for (int i = 0; i < count; ++i)
        if (const auto n = deckLinkName(i))
            list.push_back({sourcekey::deckLink(*n), *n, CaptureDeviceInfo::Kind::decklink});
    return list;
}

std::optional<int> deckLinkIndex(const QString &name)
{
    // Refreshed on every call, so the index belongs to the current table. An unreadable name
    // yields nullopt, which equals no string, not even an empty one.
    const int count = dlb_input_refresh();
    for (int i = 0; i < count; ++i)
        if (deckLinkName(i) == name)
            return i;
    return std::nullopt;
}

bool ndiAvailable() { return ndib_load() == 1; }

std::vector<CaptureDeviceInfo> ndiSources()
{
    // One buffer takes the whole list, with the names separated by line feeds.
    std::vector<char> buffer(16384, 0);
    if (ndib_sources(buffer.data(), int(buffer.size())) < 1)
        return {};
    std::vector<CaptureDeviceInfo> list;
    const QStringList names = fromDriver(buffer.data()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &n : names)
        list.push_back({sourcekey::ndi(n), n, CaptureDeviceInfo::Kind::ndi});
    return list;
}

} // namespace tvx::DeviceCatalog
