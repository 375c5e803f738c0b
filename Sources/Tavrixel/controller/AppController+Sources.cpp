// The list of video sources the operator builds (the mixer channels are the
// audio code's). Every change writes the stream settings, so a feed opens or
// closes at once while the sources are on.
#include "controller/AppController.h"

#include <algorithm>

namespace tvx {

void AppController::addVideoSource(const std::optional<CaptureDeviceInfo> &device)
{
    VideoSource source;
    if (!device) {
        source.name = QStringLiteral("Só grafismo");
        source.kind = VideoSourceKind::black;
    } else if (device->kind == CaptureDeviceInfo::Kind::ndi) {
        source.name = ndiShortName(device->name);
        source.kind = VideoSourceKind::ndi;
        source.deviceID = device->name;
    } else if (device->kind == CaptureDeviceInfo::Kind::decklink) {
        source.name = device->name;
        source.kind = VideoSourceKind::decklink;
        source.deviceID = device->name;
    } else {
        source.name = device->name;
        source.kind = VideoSourceKind::capture;
        source.deviceID = device->id;
    }
    StreamSettings s = stream_.settings();
    s.sources.push_back(source);
    stream_.setSettings(s);
    // The first source goes on air at once.
    if (!stream_.settings().programID) {
        s.programID = source.id;
        stream_.setSettings(s);
    }
}

void AppController::removeVideoSource(QUuid id)
{
    StreamSettings s = stream_.settings();
    std::erase_if(s.sources, [&](const VideoSource &v) { return v.id == id; });
    stream_.setSettings(s);
    if (s.programID == id) {
        s.programID = s.sources.empty() ? std::nullopt : std::optional<QUuid>(s.sources.front().id);
        stream_.setSettings(s);
    }
}

} // namespace tvx
